/*
 * Drives the board's frame from the game's events: a turn change decides whether resigning is
 * offered, and the game's end withdraws it and brings up the result panel after a delay. The way
 * back goes through the leave question or straight out, and both paths end in leaveBoardForLobby.
 */
#include "board/BoardScene.h"

#include "board/LeaveQuestion.h"
#include "board/ResignQuestion.h"
#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "core/OnlineMatch.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"

namespace talvine::board {

void leaveBoardForLobby(const char* logLine) {
    core::GameManager* gm = core::GameManager::getInstance();
    // The match is left before the lobby loads; an offline game, or one without a match service,
    // just changes the scene.
    if (gm && gm->match().Multiplayer)
        if (auto* match = engine::Engine::current().services().find<core::OnlineMatch>()) match->LeaveGame();
    log::info(logLine);
    engine::Engine::current().loadScene("Lobby");
}

void BoardScene::onEnable() {
    if (ResultPanel) ResultPanel->setActive(false);
    if (ResignButton) ResignButton->setActive(false);
    subscribeUntilHidden(core::BoardDelegate::onGameOver, &BoardScene::onGameOver);
    subscribeUntilHidden(core::BoardDelegate::onChangeTurn, &BoardScene::onChangeTurn);
}

void BoardScene::onGameOver() {
    if (ResignButton) ResignButton->setActive(false);
    invoke(4.0, [this] { ShowWinner(); });
}

void BoardScene::onChangeTurn() {
    const core::GameManager* gm = core::GameManager::getInstance();
    if (ResignButton) ResignButton->setActive(gm && gm->match().Multiplayer && !gm->match().GameOver);
}

void BoardScene::resignAction() {
    const core::GameManager* gm = core::GameManager::getInstance();
    // Tested again at the tap, since the game may have ended after the button was shown.
    if (Resign && gm && gm->match().Multiplayer && !gm->match().GameOver) Resign->ask();
}

void BoardScene::ShowWinner() {
    if (ResultPanel) ResultPanel->setActive(true);
}

void BoardScene::backAction() {
    // With no question wired, the board is left at once, even during a game.
    if (Question && LeaveQuestion::needed())
        Question->ask();
    else
        leaveBoardForLobby("Load 5");
}

} // namespace talvine::board
