#pragma once
// The frame of the board screen: shows the result panel four seconds after a game ends and offers
// the way back to the lobby at any moment, asking first while a game is under way. During an online game,
// from its first turn to its end, it also offers to resign (asking first).
#include "platform/engine/Component.h"

namespace talvine::board {

class LeaveQuestion;
class ResignQuestion;

class BoardScene : public engine::Component {
public:
    engine::GameObject* ResultPanel = nullptr;
    LeaveQuestion* Question = nullptr;
    engine::GameObject* ResignButton = nullptr;
    ResignQuestion* Resign = nullptr;

    void onGameOver();
    void onChangeTurn();
    void ShowWinner();
    void backAction();
    void resignAction();

    void onEnable() override;
};

// Leaves an online game (tells the game server) and loads the lobby, with the caller's log line.
void leaveBoardForLobby(const char* logLine);

} // namespace talvine::board
