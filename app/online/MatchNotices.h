#pragma once
// Tells the player of an online match what the game server decided without a word of its own: a turn
// whose time ran out (a token dropped for the absent player), a game won or lost because a player left,
// dropped out or ran out of time twice (a win without a line), and a game stopped before its end (a draw
// on a board that is not full). A short note over the board, and the reason on the result panel.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace talvine::ui {
class Text;
}

namespace talvine::online {

class MatchNotices : public engine::Component {
public:
    engine::GameObject* Toast = nullptr; // the note over the board, shown for a few seconds
    ui::Text* ToastText = nullptr;
    ui::Text* Reason = nullptr; // on the result panel
    // The reason's colour when it is good news for the user (a win, a stake returned) and when it is not.
    engine::Color GoodNewsColor = engine::Color::rgb(0x2e9e4f);
    engine::Color BadNewsColor = engine::Color::rgb(0xe5484d);

    // Gone before the result panel comes up (4 s after the end), which it would otherwise lie over.
    static constexpr double ToastSeconds = 3.5;

    void onServerMessage(std::string sender, std::string msg);
    void onEnable() override;

private:
    void show(const std::string& text);
    void setReason(const std::string& text, bool goodNews);
    int turnPlayer_ = 0;
    bool timeUp_ = false;
    int moves_ = 0;
};

} // namespace talvine::online
