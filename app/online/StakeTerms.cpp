/*
 * Words a stake using the commission from the game's config; a stake of 0 or less reads as free.
 */
#include "online/StakeTerms.h"

#include "core/GameManager.h"
#include "core/Texts.h"
#include "protocol/Stakes.h"

namespace talvine::online {

namespace texts = core::texts;

namespace {

constexpr int kPlayers = 2;
} // namespace

std::string stakeTerms(int stake) {
    if (stake <= 0) return texts::stakeTables::Free;
    const core::GameManager* gm = core::GameManager::getInstance();
    // -1 stands for a share that is not known: no winnings are worked out and the -1 is passed on
    // in their place.
    const int percent = gm ? gm->config().CommissionPercent : -1;
    return texts::stakeTables::stakeTerms(stake,
                                          percent < 0 ? -1 : protocol::stakes::winnerTakes(stake, kPlayers, percent));
}

} // namespace talvine::online
