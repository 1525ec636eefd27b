#pragma once
// The line over the board that says what game this is ("Practice · Medium", "Two players", "Online match")
// and, in words, whose turn it is: "Your turn", "Computer is thinking...", or the seat's name on one device
// and online.
#include "platform/engine/Component.h"

namespace talvine::ui {
class Text;
} // namespace talvine::ui

namespace talvine::board {

class BoardManager;

class TurnLine : public engine::Component {
public:
    const BoardManager* board = nullptr;
    ui::Text* Game = nullptr;
    ui::Text* Turn = nullptr;

    void update() override;
};

} // namespace talvine::board
