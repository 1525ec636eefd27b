#pragma once
// The rematch on the result panel of an online game: from the game server's offer, "Rematch" with the
// seconds left; the opponent's acceptance, the user's wait for it, and the rematch starting; or why there
// is none, after which (once the result panel has been seen for a moment) the app goes back to the table
// list, which tells the reason again. Listens from the game's start, as the offer may come before the
// result panel shows; a rematch's "START_DEAL" opens a fresh board.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "protocol/messages/ServerMessage.h"

namespace talvine::ui {
class Text;
} // namespace talvine::ui

namespace talvine::online {

class RematchOffer : public engine::Component {
public:
    engine::GameObject* Button = nullptr; // "Rematch", shown while the offer stands
    ui::Text* Caption = nullptr;          // its text, with the countdown
    ui::Text* Status = nullptr;           // the answers so far, or why there is no rematch
    engine::GameObject* Panel = nullptr;  // the result panel
    engine::Color NewsColor = engine::Color::rgb(0x2e9e4f);
    engine::Color EndColor = engine::Color::rgb(0xe5484d);

    // How long the reason shows on the result panel before the table list.
    static constexpr double ReturnSeconds = 3;

    // The user accepts (the button).
    void accept();
    void onServerMessage(std::string sender, const protocol::messages::ServerMessage& message);

    void onEnable() override;
    void update() override;

private:
    void closed(const protocol::messages::RematchClosed& end);
    // The button, its countdown and the line as things stand.
    void show();
    void backToTables();

    bool offered_ = false;
    bool mine_ = false;   // the user accepted
    bool theirs_ = false; // the opponent did
    double deadline_ = 0;
    std::string reason_; // why there is none; empty while there may be one
    double returnAt_ = -1;
    bool leaving_ = false;
};

} // namespace talvine::online
