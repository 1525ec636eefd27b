#include "lobby/OfflineScript.h"

#include "core/GameManager.h"
#include "platform/engine/Engine.h"

namespace talvine {

void prepareComputerGame() {
    GameManager& gm = *GameManager::getInstance();
    gm.Opponent = std::make_shared<UserController>();
    gm.Opponent->ID = 0;
    gm.Opponent->Name = "Computer";
    gm.Opponent->Avatar = "Avatar (1)";
    gm.Opponent->Bot = true;
    gm.Multiplayer = false;
}

void prepareTwoPlayerGame() {
    GameManager& gm = *GameManager::getInstance();
    gm.Opponent = std::make_shared<UserController>();
    gm.Opponent->ID = 0;
    gm.Opponent->Name = "Player1";
    gm.Opponent->Avatar = "Avatar (2)";
    gm.Opponent->Bot = false;
    gm.Multiplayer = false;
}

void OfflineScript::start() {
    GameManager& gm = *GameManager::getInstance();
    gm.CurrentUser->ID = -1;
    gm.CurrentUser->Name = "Player";
    gm.CurrentUser->Avatar = "Avatar (1)";
    gm.CurrentUser->Mobile = "000000000000";
    gm.CurrentBoard = std::make_shared<Board>();
    gm.OpponentFind = false;
}

void OfflineScript::LoadGameOffline() {
    prepareComputerGame();
    engine().loadSceneAsync("Board");
}

void OfflineScript::LoadGameOfflineTwoPlayer() {
    prepareTwoPlayerGame();
    engine().loadSceneAsync("Board");
}

} // namespace talvine
