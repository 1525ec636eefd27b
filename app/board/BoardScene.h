#pragma once
// The frame of the board screen: shows the result panel four seconds after a game ends and offers
// the way back to the lobby at any moment.
#include "platform/engine/Component.h"

namespace talvine::board {

class BoardScene : public engine::Component {
public:
    engine::GameObject* ResultPanel = nullptr;

    void onGameOver();
    void ShowWinner();
    void backAction();

    void onEnable() override;
};

// Leaves an online game (tells the game server) and loads the lobby, with the caller's log line.
void leaveBoardForLobby(const char* logLine);

} // namespace talvine::board
