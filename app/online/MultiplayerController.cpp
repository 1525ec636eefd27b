#include "online/MultiplayerController.h"

#include "core/GameManager.h"
#include "online/messages/GameMessages.h"
#include "platform/engine/Engine.h"

namespace talvine {

void MultiplayerController::awake() { engine::claimSingleInstance(instance_, this); }

void MultiplayerController::onDestroy() {
    if (instance_ == this) instance_ = nullptr;
}

void MultiplayerController::MakeGameRequest() {
    GameManager* gm = GameManager::getInstance();
    if (!gm) return;
    sendChat(messages::gameRequest(gm->CurrentUser->Name, gm->CurrentUser->Avatar));
}

void MultiplayerController::MakeMove(int move) { sendChat(messages::move(move)); }
void MultiplayerController::TurnRecived() { sendChat(messages::turnReceived()); }
void MultiplayerController::LeaveGame() { sendChat(messages::leaveGame()); }

void MultiplayerController::MoveComplete() {
    GameManager* gm = GameManager::getInstance();
    if (!gm) return;
    sendChat(messages::moveComplete(gm->GameOver, gm->Winner));
}

void MultiplayerController::sendChat(const std::string& msg) {
    if (!chatSender || msg.empty()) return;
    try {
        chatSender(msg);
    } catch (...) {
        // A message that fails to go out is lost; the game server's next message sets things right.
    }
}

} // namespace talvine
