#include "board/Player.h"

#include "core/GameManager.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace talvine::board {

void Player::findParts() {
    auto& o = gameObject();
    auto part = [&](const char* name) { return o.find(name); };
    if (auto* a = part("Avatar")) Avatar = a->getComponent<ui::Image>();
    if (auto* t = part("Text")) Name = t->getComponent<ui::Text>();
    if (auto* k = part("Token")) TokenHolder = k->getComponent<ui::Image>();
    if (auto* h = part("TurnHolder")) TurnHolder = h->getComponent<ui::Image>();
}

void Player::start() {
    findParts();
}

void Player::initPlayer(const core::UserController& user, const std::string& name) {
    if (!Avatar) findParts(); // the game may start before this seat's first frame
    if (Name) Name->text = name;
    if (Avatar)
        // An online opponent may have no picture (or one this app does not have): the default one shows.
        if (core::GameManager* gm = core::GameManager::getInstance())
            Avatar->setSprite(gm->getUserImageOrDefault(user.Avatar));
    if (TokenHolder) TokenHolder->setSprite(user.TokenHolder);
    StopTurn();
}

void Player::StartTurn() {
    if (!TurnHolder) findParts();
    if (TurnHolder) TurnHolder->gameObject().setActive(true);
}

void Player::StopTurn() {
    if (!TurnHolder) findParts();
    if (TurnHolder) TurnHolder->gameObject().setActive(false);
}

} // namespace talvine::board
