/*
 * Sends one report of the opponent and handles its answer, its refusal or its silence. A chosen
 * reason goes out with the room and the recent chat lines, and each request carries a ticket taken
 * from asked_. Raising asked_, on a timeout or when the panel is hidden, makes an answer still
 * under way count for nothing. Only an accepted report sets reported_, which then blocks opening
 * and sending for as long as this component lives.
 */
#include "online/ReportPanel.h"

#include <nlohmann/json.hpp>

#include "core/BackendReply.h"
#include "core/GameManager.h"
#include "core/MessageBox.h"
#include "core/RequestChannel.h"
#include "core/Texts.h"
#include "online/ChatController.h"
#include "online/MultiplayerController.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "protocol/Actions.h"

namespace talvine::online {

namespace reportTexts = core::texts::opponent;

namespace {
// Null when offline, when no opponent is seated, when the id is not positive, or when the seat is
// the user's own. open() and send() each ask again instead of keeping the pointer, as the seat may
// change in between.
const core::Seat* reportable() {
    core::GameManager* gm = core::GameManager::getInstance();
    if (!gm || !gm->match().Multiplayer) return nullptr;
    const core::Seat& them = gm->match().Opponent;
    return them && them->ID > 0 && them != gm->match().CurrentUser ? &them : nullptr;
}

// An empty text also hides the line's object.
void say(ui::Text* line, const std::string& text) {
    if (!line) return;
    line->text = text;
    line->gameObject().setActive(!text.empty());
}
} // namespace

void ReportPanel::onEnable() {
    reason_ = -1;
    showReasons();
    say(Status, "");
    setSending(false);
}

void ReportPanel::onDisable() {
    // Closed while sending: the wait ends with the panel (its timer has), and the player may send again.
    ++asked_;
    setSending(false);
}

void ReportPanel::open() {
    const core::Seat* them = reportable();
    if (!them || reported_) return;
    if (Question) Question->text = reportTexts::reportQuestion((*them)->Name);
    gameObject().setActive(true);
}

void ReportPanel::close() {
    gameObject().setActive(false);
}

void ReportPanel::choose(int reason) {
    // The choice is fixed while a report is under way. Indexes 0 to 2 pass; -1 and 3 are refused.
    if (sending_ || reason < 0 || reason >= static_cast<int>(Reasons.size())) return;
    reason_ = reason;
    say(Status, "");
    showReasons();
}

void ReportPanel::showReasons() {
    // The buttons (reasons) and the wire words (Reasons) share their index, so both must keep the
    // same order.
    for (std::size_t i = 0; i < reasons.size(); ++i)
        if (reasons[i])
            if (auto* look = reasons[i]->gameObject().getComponent<ui::Image>())
                look->setSprite(static_cast<int>(i) == reason_ ? chosenReason : otherReason);
}

void ReportPanel::send() {
    const core::Seat* them = reportable();
    if (sending_ || reported_ || !them) return;
    // Also guards the lookup in Reasons below, where -1 would be out of range.
    if (reason_ < 0) {
        say(Status, std::string(reportTexts::ChooseReason));
        return;
    }
    nlohmann::json lines = nlohmann::json::array();
    if (chat)
        for (const auto& line : chat->recentLines()) lines.push_back({{"player", line.player}, {"text", line.text}});
    const MultiplayerController* mc = MultiplayerController::getInstance();
    // If the first report has ticket 1 and times out, asked_ becomes 2 and the next try takes 3; a
    // late answer to 1 no longer matches and is dropped.
    const std::uint64_t ticket = ++asked_;
    // The chat travels as JSON text inside one field, "[]" when there are no lines. Invalid UTF-8
    // in a line is replaced; by default dump() would throw on it.
    service<core::RequestChannel>().startRequest(
        {{std::string(protocol::field::Tag), std::string(protocol::action::ReportPlayer)},
         {"player_id", std::to_string((*them)->ID)},
         {"room_id", mc ? mc->roomId() : std::string()},
         {"reason", Reasons[static_cast<std::size_t>(reason_)]},
         {"chat", lines.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)}},
        {*this, [this, ticket](bool e, std::string r) {
             if (ticket == asked_) answered(e, r);
         }});
    say(Status, "");
    setSending(true);
    invoke(kPatienceSeconds, [this] {
        ++asked_;
        failed(std::string(reportTexts::NotSent));
    });
}

void ReportPanel::answered(bool success, const std::string& body) {
    // Stops the patience timer, which would otherwise report a failure after the answer.
    cancelAllInvokes();
    const auto reply = core::reply::read(success, body);
    if (!reply) return failed(std::string(reportTexts::NotSent));
    const std::string message = core::reply::message(*reply);
    // A refusal shows the backend's own words, or the general text when it gave none.
    if (!core::reply::ok(*reply)) return failed(message.empty() ? std::string(reportTexts::NotSent) : message);
    setSending(false);
    reported_ = true;
    for (ui::Button* opener : openers) {
        if (!opener) continue;
        opener->interactable = false;
        if (engine::GameObject* caption = opener->gameObject().find("Text"))
            if (auto* t = caption->getComponent<ui::Text>()) t->text = reportTexts::Reported;
    }
    close();
    service<core::MessageBox>().showMessage("Success", message);
}

void ReportPanel::failed(const std::string& why) {
    // The chosen reason is kept, so the player can send again without picking it anew.
    setSending(false);
    say(Status, why);
}

void ReportPanel::setSending(bool on) {
    // This flag is what choose() and send() check; the button and the loading sign only show it.
    sending_ = on;
    if (loading) loading->setActive(on);
    if (SendButton) SendButton->interactable = !on;
}

} // namespace talvine::online
