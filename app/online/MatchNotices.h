#pragma once
// Tells the player of an online match what the game server decided: a turn whose time ran out (the timer
// reached 0 before the turn's move, so the server dropped the token for the absent player), and why a
// game ended when it was not played to its end (the reason of "WINNER_PLAYER" or "DRAW_GAME": a player
// left or dropped out, ran out of time twice, or the game was stopped). A short note over the board, and
// the reason on the result panel.
#include <cstdint>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "protocol/messages/ServerMessage.h"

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

    void onServerMessage(std::string sender, const protocol::messages::ServerMessage& message);
    void onEnable() override;

private:
    void show(const std::string& text);
    void setReason(const std::string& text, bool goodNews);
    void ended(bool won, protocol::messages::EndReason why);
    std::int64_t turnPlayer_ = 0;
    bool timeUp_ = false;
};

} // namespace talvine::online
