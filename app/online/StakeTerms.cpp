#include "online/StakeTerms.h"

#include "core/GameManager.h"
#include "protocol/Stakes.h"

namespace talvine::online {

namespace {
constexpr const char* kFree = "No coins at stake";
constexpr const char* kShareUntold = " \xC2\xB7 the winner takes both stakes, less the house's share";
constexpr const char* kWinnerTakes = " \xC2\xB7 the winner takes ";
constexpr int kPlayers = 2;
} // namespace

std::string stakeTerms(int stake) {
    if (stake <= 0) return kFree;
    const core::GameManager* gm = core::GameManager::getInstance();
    const int percent = gm ? gm->config().CommissionPercent : -1;
    const std::string head = "Stake " + std::to_string(stake);
    if (percent < 0) return head + kShareUntold;
    return head + kWinnerTakes + std::to_string(protocol::stakes::winnerTakes(stake, kPlayers, percent));
}

} // namespace talvine::online
