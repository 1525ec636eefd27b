#pragma once
// Owns the two seats: gives out the token colours when a game starts, moves the turn marker and
// asks for the computer's move one second into its turn.
#include "platform/engine/Component.h"

namespace talvine::board {

class Player;

class PlayerController : public engine::Component {
public:
    Player* CurrentPlayer = nullptr;
    Player* Opponent = nullptr;

    void onStartGame();
    void onChangeTurn();
    void onGameOver();

    void onEnable() override;

private:
    // "Red" for the device's user, "Yellow" for the opponent.
    void giveTokens();
    // The turn marker on the turn player's seat only.
    void markTurn();
    engine::Routine makeBotAction();
};

} // namespace talvine::board
