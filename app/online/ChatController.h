#pragma once
// The in-game chat of an online match, on the board screen: sends each typed line as a "CHAT" message
// and adds a line for every "CHAT" that comes back, the user's own included, on the user's side or the
// opponent's. A line is shown only when its message arrives. Every line of the match is kept from the
// moment the board opens, also while the panel is closed; the chat button counts the opponent's lines
// the player has not seen yet. The opponent can be muted for the rest of the match: their lines are
// kept but neither shown nor counted until unmuted. The last lines of the match, whoever sent them,
// are kept for a report.
#include <deque>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "protocol/messages/ServerMessage.h"

namespace talvine::ui {
class InputField;
class Text;
} // namespace talvine::ui

namespace talvine::online {
class ChatToggle;

class ChatController : public engine::Component {
public:
    ui::InputField* inputText = nullptr;
    engine::Template myCell;
    engine::Template opponentCell;
    engine::GameObject* Container = nullptr;
    ui::InputField* keyboard = nullptr; // the field the panel last gave the keyboard
    ui::Text* Note = nullptr;           // why the typed line was not sent
    ChatToggle* Button = nullptr;       // the control that opens the panel and shows the unread count
    engine::Template noteCell;          // the panel's own line, centred: the opponent is muted
    ui::Text* MuteCaption = nullptr;    // the mute control's caption: what a tap does

    // A bound on the list: past it the oldest lines go, so a flood costs no more than this.
    static constexpr std::size_t MaxLines = 200;
    // What a report carries: the match's last lines, each cut to so many characters.
    static constexpr std::size_t ReportLines = 50;
    static constexpr std::size_t ReportLineCharacters = 200;

    struct Line {
        std::string player; // the seat's name
        std::string text;
    };

    void sendChat();
    // Sends one line as typed lines go (a quick line or an emote); whether it went out, else the note says why.
    bool sendLine(const std::string& text);
    void toggleMute();
    bool muted() const { return muted_; }
    // The last lines of the match, oldest first.
    const std::deque<Line>& recentLines() const { return recent_; }
    void OnInputEvent();
    void onServerMessage(std::string sender, const protocol::messages::ServerMessage& message);

    // The panel is shown once as the board is built (then hidden by the board), so it listens from then on.
    void awake() override;
    void onEnable() override;

private:
    void tell(const std::string& why);
    void keepForReport(bool mine, const std::string& text);
    void makeRoom();
    bool muted_ = false;
    bool toldMuted_ = false;
    std::deque<Line> recent_;
};

} // namespace talvine::online
