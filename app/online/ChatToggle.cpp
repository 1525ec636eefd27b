#include "online/ChatToggle.h"

#include "core/GameManager.h"
#include "platform/engine/GameObject.h"

namespace talvine::online {

void ChatToggle::onEnable() {
    core::GameManager* gm = core::GameManager::getInstance();
    if (!gm || !gm->match().Multiplayer) gameObject().setActive(false);
}

void ChatToggle::toggle() {
    if (chatPanel) chatPanel->setActive(!chatPanel->activeSelf());
}

} // namespace talvine::online
