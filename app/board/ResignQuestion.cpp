/*
 * Fills in a question panel from the current match and shows it. Agreeing passes the resignation
 * to the online match service, while declining and the end of the game both run the same hiding
 * step.
 */
#include "board/ResignQuestion.h"

#include <string>

#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "core/OnlineMatch.h"
#include "core/Texts.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Text.h"

namespace talvine::board {

namespace texts = core::texts;

void ResignQuestion::onEnable() {
    subscribeUntilHidden(core::BoardDelegate::onGameOver, &ResignQuestion::playOn);
}

void ResignQuestion::ask() {
    const core::MatchState& match = core::GameManager::getInstance()->match();
    if (Title) Title->text = texts::ResignTitle;
    if (Detail)
        Detail->text = match.RoomFee > 0 ? texts::resignStakeLost(match.RoomFee) : std::string(texts::ResignNoStake);
    gameObject().setActive(true);
}

void ResignQuestion::playOn() {
    gameObject().setActive(false);
}

void ResignQuestion::resign() {
    gameObject().setActive(false);
    const core::GameManager* gm = core::GameManager::getInstance();
    // The panel is hidden by now, so it closes even when nothing is sent. The match is read afresh
    // because it may have ended since ask().
    if (!gm || gm->match().GameOver || !gm->match().Multiplayer) return;
    if (auto* match = findService<core::OnlineMatch>()) match->Resign();
}

} // namespace talvine::board
