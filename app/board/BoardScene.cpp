#include "board/BoardScene.h"

#include "board/LeaveQuestion.h"
#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "core/OnlineMatch.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"

namespace talvine::board {

void leaveBoardForLobby(const char* logLine) {
    core::GameManager* gm = core::GameManager::getInstance();
    if (gm && gm->match().Multiplayer)
        if (auto* match = engine::Engine::current().services().find<core::OnlineMatch>()) match->LeaveGame();
    log::info(logLine);
    engine::Engine::current().loadScene("Lobby");
}

void BoardScene::onEnable() {
    if (ResultPanel) ResultPanel->setActive(false);
    subscribeUntilHidden(core::BoardDelegate::onGameOver, &BoardScene::onGameOver);
}

void BoardScene::onGameOver() {
    invoke(4.0, [this] { ShowWinner(); });
}

void BoardScene::ShowWinner() {
    if (ResultPanel) ResultPanel->setActive(true);
}

void BoardScene::backAction() {
    if (Question && LeaveQuestion::needed())
        Question->ask();
    else
        leaveBoardForLobby("Load 5");
}

} // namespace talvine::board
