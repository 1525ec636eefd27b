#pragma once
// Asked before the user resigns an online game: the game is lost at once, with its stake, which the
// question names. Playing on changes nothing (the turn time runs on meanwhile); a game that ends while the
// question is up leaves nothing to resign, so the question goes.
#include "platform/engine/Component.h"

namespace talvine::ui {
class Text;
} // namespace talvine::ui

namespace talvine::board {

class ResignQuestion : public engine::Component {
public:
    ui::Text* Title = nullptr;
    ui::Text* Detail = nullptr;

    // Shows the question, with the stake of the game.
    void ask();
    void playOn();
    // Tells the game server the user resigns; its end of the game follows.
    void resign();

    void onEnable() override;
};

} // namespace talvine::board
