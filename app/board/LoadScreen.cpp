#include "board/LoadScreen.h"

#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "platform/engine/GameObject.h"

namespace talvine {

void LoadScreen::start() {
    GameManager* gm = GameManager::getInstance();
    if (gm && !gm->Multiplayer) gm->OpponentFind = true;
    invoke(1.0, [this] {
        GameManager* state = GameManager::getInstance();
        if (!state || !state->OpponentFind) return; // stays up: no opponent yet
        BoardDelegate::startGame();
        gameObject().setActive(false);
    });
}

} // namespace talvine
