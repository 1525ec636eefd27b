/*
 * Opens and closes the chat panel and keeps the count of unseen lines; each change of the count
 * redraws the badge through showCount(), which hides it at zero.
 */
#include "online/ChatToggle.h"

#include <string>

#include "core/GameManager.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Text.h"

namespace talvine::online {

void ChatToggle::onEnable() {
    core::GameManager* gm = core::GameManager::getInstance();
    if (!gm || !gm->match().Multiplayer) gameObject().setActive(false);
    showCount();
}

void ChatToggle::toggle() {
    if (chatPanel) chatPanel->setActive(!chatPanel->activeSelf());
}

void ChatToggle::lineUnseen() {
    ++unread_;
    showCount();
}

void ChatToggle::allSeen() {
    unread_ = 0;
    showCount();
}

void ChatToggle::showCount() {
    // A count of 99 shows as "99" and 100 as "99+", while unread_ itself goes on counting.
    if (UnreadCount)
        UnreadCount->text = unread_ > MaxShownCount ? std::to_string(MaxShownCount) + "+" : std::to_string(unread_);
    if (Unread) Unread->setActive(unread_ > 0);
}

} // namespace talvine::online
