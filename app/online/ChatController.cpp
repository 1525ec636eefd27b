/*
 * Sends the typed line through the multiplayer controller and builds a row for each chat message
 * that the board delegate reports while the panel is shown. Sending adds no row itself; both
 * players' lines take the same path through onServerMessage. That method trims the list, copies
 * the template for the sender's side, fills the cell and scrolls to it. Exceptions in either
 * direction are logged and end there.
 */
#include "online/ChatController.h"

#include <exception>

#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "online/ChatCell.h"
#include "online/ChatScroll.h"
#include "online/MultiplayerController.h"
#include "platform/log/Log.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "protocol/messages/GameMessages.h"
#include "protocol/messages/MessageTags.h"
#include "protocol/messages/ServerMessage.h"

namespace talvine::online {

namespace messages = protocol::messages;

void ChatController::onEnable() {
    subscribeUntilHidden(core::BoardDelegate::onServerMessage, &ChatController::onServerMessage);
}

void ChatController::OnInputEvent() {
    if (!inputText) return;
    ui::Keyboard::focus(inputText);
    keyboard = inputText;
}

void ChatController::tell(const std::string& why) {
    if (!Note) return;
    Note->text = why;
    // An empty text hides the note, which is how a successful send removes an earlier complaint.
    Note->gameObject().setActive(!why.empty());
}

void ChatController::sendChat() {
    if (!inputText || inputText->text().empty()) return;
    try {
        const core::UserController& me = *core::GameManager::getInstance()->CurrentUser;
        // The limit applies to the whole built message, so the player's name and the message's own
        // fields count too. Length is in UTF-16 units, where an emoji outside the basic plane
        // takes two.
        const std::string message = messages::chat(me.Name, inputText->text(), me.ID);
        // The room service refuses these; the typed line stays so the player can shorten it or send it
        // again once the link is back.
        if (messages::utf16Length(message) > messages::MaxTextUnits) {
            tell("This line is too long to send. Please shorten it.");
            return;
        }
        MultiplayerController* mc = MultiplayerController::getInstance();
        if (!mc || !mc->connected()) {
            tell("Not connected to the game server: the line was not sent.");
            return;
        }
        inputText->setText("");
        tell("");
        mc->sendChat(message);
    } catch (const std::exception& e) {
        log::warning(e.what());
    }
}

void ChatController::onServerMessage(std::string, std::string msg) {
    try {
        auto message = messages::ServerMessage::parse(msg);
        // The same event carries other game messages as well; those and unreadable ones are passed
        // over.
        if (!message || !message->is(messages::tags::Chat)) return;
        const std::string player = message->text("player");
        const std::string line = message->text("message");
        const int sender = message->integer("player_id");
        if (!Container) return;
        // The side is decided by id, so two players with the same name are still told apart.
        const bool mine = sender == core::GameManager::getInstance()->CurrentUser->ID;
        const engine::Template& sample = mine ? myCell : opponentCell;
        if (!sample) return;
        // The oldest lines make room: the list stays the same size however much arrives.
        std::size_t kept = 0;
        // Destroyed rows can still be among the children, so only live ones are counted.
        for (const auto& row : Container->children()) kept += !row->destroyed();
        for (const auto& row : Container->children()) {
            // Stops one short of the limit to leave room for the new row: with 200 live rows one
            // goes, 199 stay, and the copy below makes 200 again.
            if (kept < MaxLines) break;
            if (row->destroyed()) continue;
            row->destroyImmediate();
            --kept;
        }
        engine::GameObject& copy = engine::instantiate(sample, *Container, mine ? "Mine" : "Theirs");
        copy.scale = {1, 1};
        copy.position = {1, 1};
        if (auto* cell = copy.getComponent<ChatCell>()) cell->updateUI(player, line);
        // Comes after updateUI, which sets the row's height; the scroll end is computed from the
        // list's content height.
        if (auto* scroll = Container->getComponent<ChatScroll>()) scroll->follow();
    } catch (const std::exception& e) {
        log::warning(e.what());
    }
}

} // namespace talvine::online
