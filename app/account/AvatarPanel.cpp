/*
 * Gives each "Avatar" button that has an image the picture matching its object name. A tap raises
 * a static event carrying that name, so listeners need no pointer to this panel.
 */
#include "account/AvatarPanel.h"

#include "core/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Image.h"

namespace talvine::account {

void AvatarPanel::start() {
    core::GameManager* gm = core::GameManager::getInstance();
    for (engine::GameObject* button : engine().findWithTag("Avatar"))
        if (auto* image = button->getComponent<ui::Image>()) image->setSprite(gm->getUserImage(button->name()));
}

void AvatarPanel::chooseAvatar(engine::GameObject& btn) {
    onSelectAvatar.raise(btn.name());
}

void AvatarPanel::BackAction() {
    gameObject().setActive(false);
}

} // namespace talvine::account
