#pragma once
// The frame of the board screen: shows the result panel four seconds after a game ends and offers
// the way back to the lobby at any moment, asking first while a game is under way.
#include "platform/engine/Component.h"

namespace talvine::board {

class LeaveQuestion;

class BoardScene : public engine::Component {
public:
    engine::GameObject* ResultPanel = nullptr;
    LeaveQuestion* Question = nullptr;

    void onGameOver();
    void ShowWinner();
    void backAction();

    void onEnable() override;
};

// Leaves an online game (tells the game server) and loads the lobby, with the caller's log line.
void leaveBoardForLobby(const char* logLine);

} // namespace talvine::board
