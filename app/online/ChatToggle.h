#pragma once
// The board screen's control that shows and hides the chat panel, with the count of the opponent's lines
// that came while the panel was closed; offered in online games only.
#include "platform/engine/Component.h"

namespace talvine::ui {
class Text;
}

namespace talvine::online {

class ChatToggle : public engine::Component {
public:
    engine::GameObject* chatPanel = nullptr;
    engine::GameObject* Unread = nullptr; // the badge on the control, shown while a line is unseen
    ui::Text* UnreadCount = nullptr;

    // Past this the badge says "99+".
    static constexpr int MaxShownCount = 99;

    void toggle();
    // A line came while the panel was closed; the panel was opened, so every line is seen.
    void lineUnseen();
    void allSeen();

    void onEnable() override;

private:
    void showCount();
    int unread_ = 0;
};

} // namespace talvine::online
