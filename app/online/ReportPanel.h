#pragma once
// The report of the opponent, from their profile or the chat panel: the player picks a reason and
// sends "REPORT_PLAYER" with the room and the match's last chat lines; the backend's answer is told.
// One report a match: once received, the controls that open the panel say so and stay closed.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/resources/Sprite.h"

namespace talvine::ui {
class Button;
class Text;
} // namespace talvine::ui

namespace talvine::online {
class ChatController;

class ReportPanel : public engine::Component {
public:
    static constexpr double kPatienceSeconds = 20;
    // The reasons as the wire spells them, in the order of the buttons.
    static constexpr std::array<const char*, 3> Reasons = {"abuse", "cheating", "other"};

    ChatController* chat = nullptr;
    ui::Text* Question = nullptr;
    std::array<ui::Button*, 3> reasons{};
    resources::Sprite chosenReason;
    resources::Sprite otherReason;
    ui::Button* SendButton = nullptr;
    ui::Text* Status = nullptr; // why nothing went, or what the backend refused
    engine::GameObject* loading = nullptr;
    // The controls that open the panel (their caption in a "Text" child).
    std::vector<ui::Button*> openers;

    // Shown over the board in an online match with a known opponent not reported yet; else nothing.
    void open();
    void choose(int reason);
    void send();
    void close();
    bool reported() const { return reported_; }

    void onEnable() override;
    void onDisable() override;

private:
    void answered(bool success, const std::string& body);
    void failed(const std::string& why);
    void setSending(bool on);
    void showReasons();
    int reason_ = -1;
    bool sending_ = false;
    bool reported_ = false;
    std::uint64_t asked_ = 0;
};

} // namespace talvine::online
