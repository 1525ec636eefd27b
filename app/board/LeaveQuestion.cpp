/*
 * Words the question for the kind of game, shows it, and takes it down on staying, leaving or the
 * game's end. BoardScene calls needed first and ask only if it returns true; leave then takes the
 * same way to the lobby as an unasked exit.
 */
#include "board/LeaveQuestion.h"

#include <string>

#include "board/BoardScene.h"
#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "core/Texts.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Text.h"

namespace talvine::board {

namespace texts = core::texts;

bool LeaveQuestion::needed() {
    core::GameManager* gm = core::GameManager::getInstance();
    return gm && !gm->match().GameOver;
}

void LeaveQuestion::onEnable() {
    subscribeUntilHidden(core::BoardDelegate::onGameOver, &LeaveQuestion::stay);
}

void LeaveQuestion::ask() {
    // Relies on needed having found a game manager, as the pointer is not tested here.
    const core::MatchState& match = core::GameManager::getInstance()->match();
    if (Title) Title->text = match.Multiplayer ? texts::board::LeaveMatchTitle : texts::board::LeaveGameTitle;
    // Offline is decided first, so the fee matters online only: a fee of 50 names the stake, 0
    // gives the plain wording.
    if (Detail)
        Detail->text = !match.Multiplayer  ? texts::board::LeaveGameEnds
                       : match.RoomFee > 0 ? texts::board::leaveStakeLost(match.RoomFee)
                                           : texts::board::LeaveMatchLost;
    gameObject().setActive(true);
}

void LeaveQuestion::stay() {
    gameObject().setActive(false);
}

void LeaveQuestion::leave() {
    gameObject().setActive(false);
    leaveBoardForLobby("Load 5");
}

} // namespace talvine::board
