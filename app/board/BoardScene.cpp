#include "board/BoardScene.h"

#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "online/MultiplayerController.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"

namespace talvine {

void leaveBoardForLobby(const char* logLine) {
    GameManager* gm = GameManager::getInstance();
    if (gm && gm->Multiplayer)
        if (auto* link = MultiplayerController::getInstance()) link->LeaveGame();
    log::info(logLine);
    engine::Engine::current().loadScene("Lobby");
}

void BoardScene::onEnable() {
    if (ResultPanel) ResultPanel->setActive(false);
    BoardDelegate::onGameOver.subscribe(BoardDelegate::GameOver::of(this, &BoardScene::onGameOver));
}

void BoardScene::onDisable() {
    BoardDelegate::onGameOver.unsubscribe(BoardDelegate::GameOver::of(this, &BoardScene::onGameOver));
}

void BoardScene::onGameOver() { invoke(4.0, [this] { ShowWinner(); }); }

void BoardScene::ShowWinner() {
    if (ResultPanel) ResultPanel->setActive(true);
}

void BoardScene::backAction() { leaveBoardForLobby("Load 5"); }

} // namespace talvine
