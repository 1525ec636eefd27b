#include "online/ChatController.h"

#include <exception>

#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "core/Texts.h"
#include "online/ChatCell.h"
#include "online/ChatScroll.h"
#include "online/ChatToggle.h"
#include "online/MultiplayerController.h"
#include "platform/log/Log.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "protocol/messages/GameMessages.h"
#include "protocol/messages/PlayerMessage.h"
#include "protocol/rooms/RoomProtocol.h"

namespace talvine::online {

namespace texts = core::texts;

namespace messages = protocol::messages;

void ChatController::awake() {
    subscribeUntilDestroyed(core::BoardDelegate::onServerMessage, &ChatController::onServerMessage);
    // The field takes as much as one chat text has room for around this user's message; the check at
    // sending stays, for characters that take more room than one (escaped, or outside the BMP).
    const core::Seat& me = core::GameManager::getInstance()->match().CurrentUser;
    if (inputText && me) {
        const std::size_t around = messages::utf16Length(messages::write(messages::Chat{me->Name, "", me->ID}));
        inputText->characterLimit = static_cast<int>(protocol::rooms::MaxChatUnits - around);
    }
}

void ChatController::onEnable() {
    if (Button) Button->allSeen();
}

void ChatController::OnInputEvent() {
    if (!inputText) return;
    ui::Keyboard::focus(inputText);
    keyboard = inputText;
}

void ChatController::tell(const std::string& why) {
    if (!Note) return;
    Note->text = why;
    Note->gameObject().setActive(!why.empty());
}

void ChatController::sendChat() {
    if (!inputText || inputText->text().empty()) return;
    try {
        const core::UserController& me = *core::GameManager::getInstance()->match().CurrentUser;
        const std::string message = messages::write(messages::Chat{me.Name, inputText->text(), me.ID});
        // The room service refuses these; the typed line stays so the player can shorten it or send it
        // again once the link is back.
        if (!messages::fitsChat(message)) {
            tell(texts::chat::TooLong);
            return;
        }
        MultiplayerController* mc = MultiplayerController::getInstance();
        if (!mc || !mc->connected()) {
            tell(texts::chat::NotSent);
            return;
        }
        inputText->setText("");
        tell("");
        mc->sendChat(message);
    } catch (const std::exception& e) {
        log::warning(e.what());
    }
}

void ChatController::onServerMessage(std::string, const messages::ServerMessage& message) {
    const auto* chat = std::get_if<messages::Chat>(&message);
    if (!chat || !Container) return;
    const bool mine = chat->playerId == core::GameManager::getInstance()->match().CurrentUser->ID;
    const engine::Template& sample = mine ? myCell : opponentCell;
    if (!sample) return;
    // The oldest lines make room: the list stays the same size however much arrives.
    std::size_t kept = 0;
    for (const auto& row : Container->children()) kept += !row->destroyed();
    for (const auto& row : Container->children()) {
        if (kept < MaxLines) break;
        if (row->destroyed()) continue;
        row->destroyImmediate();
        --kept;
    }
    engine::GameObject& copy = engine::instantiate(sample, *Container, mine ? "Mine" : "Theirs");
    copy.scale = {1, 1};
    copy.position = {1, 1};
    if (auto* cell = copy.getComponent<ChatCell>()) cell->updateUI(chat->player, chat->message);
    if (auto* scroll = Container->getComponent<ChatScroll>()) scroll->follow();
    if (!mine && Button && !gameObject().activeInHierarchy()) Button->lineUnseen();
}

} // namespace talvine::online
