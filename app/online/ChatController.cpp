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
namespace chatTexts = core::texts::chat;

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
    // An empty text hides the note, which is how a successful send removes an earlier complaint.
    Note->gameObject().setActive(!why.empty());
}

void ChatController::sendChat() {
    if (!inputText || inputText->text().empty()) return;
    // The typed line stays when it cannot go, so the player can shorten it or send it again later.
    if (sendLine(inputText->text())) inputText->setText("");
}

bool ChatController::sendLine(const std::string& text) {
    if (text.empty()) return false;
    try {
        const core::UserController& me = *core::GameManager::getInstance()->match().CurrentUser;
        const std::string message = messages::write(messages::Chat{me.Name, text, me.ID});
        // The room service refuses these.
        if (!messages::fitsChat(message)) {
            tell(texts::chat::TooLong);
            return false;
        }
        MultiplayerController* mc = MultiplayerController::getInstance();
        if (!mc || !mc->connected()) {
            tell(texts::chat::NotSent);
            return false;
        }
        tell("");
        mc->sendChat(message);
        return true;
    } catch (const std::exception& e) {
        log::warning(e.what());
        return false;
    }
}

void ChatController::toggleMute() {
    muted_ = !muted_;
    if (MuteCaption) MuteCaption->text = muted_ ? chatTexts::Unmute : chatTexts::Mute;
    if (!Container) return;
    for (const auto& row : Container->children())
        if (!row->destroyed() && row->name() == "Theirs") row->setActive(!muted_);
    // Said once a match, where the hidden lines would have been.
    if (muted_ && !toldMuted_ && noteCell) {
        toldMuted_ = true;
        makeRoom();
        engine::GameObject& note = engine::instantiate(noteCell, *Container, "Note");
        note.scale = {1, 1};
        note.position = {1, 1};
    }
    if (auto* scroll = Container->getComponent<ChatScroll>()) scroll->follow();
}

void ChatController::makeRoom() {
    // The oldest lines make room: the list stays the same size however much arrives.
    std::size_t kept = 0;
    for (const auto& row : Container->children()) kept += !row->destroyed();
    for (const auto& row : Container->children()) {
        if (kept < MaxLines) break;
        if (row->destroyed()) continue;
        row->destroyImmediate();
        --kept;
    }
}

void ChatController::keepForReport(bool mine, const std::string& text) {
    const core::MatchState& match = core::GameManager::getInstance()->match();
    const core::Seat& seat = mine ? match.CurrentUser : match.Opponent;
    // Cut at a character's first byte, so the line stays whole UTF-8.
    std::size_t end = 0, count = 0;
    while (end < text.size() && count < ReportLineCharacters) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        ++count;
    }
    recent_.push_back({seat ? seat->Name : std::string(), text.substr(0, end)});
    if (recent_.size() > ReportLines) recent_.pop_front();
}

void ChatController::onServerMessage(std::string, const messages::ServerMessage& message) {
    const auto* chat = std::get_if<messages::Chat>(&message);
    // An empty line (only another client can send one) is no bubble and no unread line.
    if (!chat || !Container || chat->message.empty()) return;
    const bool mine = chat->playerId == core::GameManager::getInstance()->match().CurrentUser->ID;
    const engine::Template& sample = mine ? myCell : opponentCell;
    if (!sample) return;
    keepForReport(mine, chat->message);
    makeRoom();
    engine::GameObject& copy = engine::instantiate(sample, *Container, mine ? "Mine" : "Theirs");
    copy.scale = {1, 1};
    copy.position = {1, 1};
    if (auto* cell = copy.getComponent<ChatCell>()) cell->updateUI(chat->player, chat->message);
    if (!mine && muted_) {
        copy.setActive(false);
        return;
    }
    if (auto* scroll = Container->getComponent<ChatScroll>()) scroll->follow();
    if (!mine && Button && !gameObject().activeInHierarchy()) Button->lineUnseen();
}

} // namespace talvine::online
