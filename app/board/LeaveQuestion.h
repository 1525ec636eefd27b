#pragma once
// Asked before the board's way back ends a game under way: an online match is lost (with its stake, which
// the question names), a game on this device ends for good. Staying changes nothing in the game, whose
// online turn time runs on meanwhile; a game that ends while the question is up leaves nothing to lose, so
// the question goes.
#include "platform/engine/Component.h"

namespace talvine::ui {
class Text;
} // namespace talvine::ui

namespace talvine::board {

class LeaveQuestion : public engine::Component {
public:
    ui::Text* Title = nullptr;
    ui::Text* Detail = nullptr;

    // Whether leaving now would end a game under way.
    static bool needed();
    // Shows the question, worded for the game.
    void ask();
    void stay();
    void leave();

    void onEnable() override;
};

} // namespace talvine::board
