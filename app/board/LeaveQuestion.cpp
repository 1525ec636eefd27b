#include "board/LeaveQuestion.h"

#include <string>

#include "board/BoardScene.h"
#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Text.h"

namespace talvine::board {

namespace {
constexpr const char* kMatchTitle = "Leave the match?";
constexpr const char* kMatchLost = "You will lose this match.";
constexpr const char* kGameTitle = "Leave the game?";
constexpr const char* kGameEnds = "This game will end and cannot be picked up again.";

std::string stakeLost(int stake) {
    return "You will lose this match and your stake of " + std::to_string(stake) + (stake == 1 ? " coin." : " coins.");
}
} // namespace

bool LeaveQuestion::needed() {
    core::GameManager* gm = core::GameManager::getInstance();
    return gm && !gm->match().GameOver;
}

void LeaveQuestion::onEnable() {
    subscribeUntilHidden(core::BoardDelegate::onGameOver, &LeaveQuestion::stay);
}

void LeaveQuestion::ask() {
    const core::MatchState& match = core::GameManager::getInstance()->match();
    if (Title) Title->text = match.Multiplayer ? kMatchTitle : kGameTitle;
    if (Detail)
        Detail->text = !match.Multiplayer ? kGameEnds : match.RoomFee > 0 ? stakeLost(match.RoomFee) : kMatchLost;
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
