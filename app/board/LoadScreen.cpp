/*
 * Marks an offline opponent as found, then a second later either starts the game or leaves the
 * cover up.
 */
#include "board/LoadScreen.h"

#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "platform/engine/GameObject.h"

namespace talvine::board {

void LoadScreen::start() {
    core::GameManager* gm = core::GameManager::getInstance();
    // Must come before the check below, which would otherwise keep an offline game waiting.
    if (gm && !gm->match().Multiplayer) gm->matchWriter().opponentFound();
    invoke(1.0, [this] {
        core::GameManager* state = core::GameManager::getInstance();
        if (!state || !state->match().OpponentFind) return; // stays up: no opponent yet
        core::BoardDelegate::startGame();
        gameObject().setActive(false);
    });
}

} // namespace talvine::board
