#include "lobby/OfflineScript.h"

#include "core/GameManager.h"
#include "platform/engine/Engine.h"

namespace talvine::lobby {

namespace {
// A fresh record for the other seat of a game on this device.
void offlineOpponent(const char* name, const char* avatar, bool bot) {
    core::GameManager& gm = *core::GameManager::getInstance();
    gm.Opponent = std::make_shared<core::UserController>();
    gm.Opponent->ID = 0;
    gm.Opponent->Name = name;
    gm.Opponent->Avatar = avatar;
    gm.Opponent->Bot = bot;
    gm.Multiplayer = false;
}
} // namespace

void prepareComputerGame() {
    offlineOpponent("Computer", "Avatar (1)", true);
}
void prepareTwoPlayerGame() {
    offlineOpponent("Player1", "Avatar (2)", false);
}

void OfflineScript::start() {
    core::GameManager& gm = *core::GameManager::getInstance();
    gm.CurrentUser->ID = -1;
    gm.CurrentUser->Name = "Player";
    gm.CurrentUser->Avatar = "Avatar (1)";
    gm.CurrentUser->Mobile = "000000000000";
    gm.CurrentBoard = std::make_shared<core::Board>();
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

} // namespace talvine::lobby
