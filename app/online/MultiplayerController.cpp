#include "online/MultiplayerController.h"

#include "core/GameManager.h"
#include "platform/engine/Engine.h"
#include "protocol/messages/GameMessages.h"

namespace talvine::online {

void MultiplayerController::awake() {
    if (engine::claimSingleInstance(*this)) holdUntilDestroyed(engine().services().attach<core::OnlineMatch>(*this));
}

void MultiplayerController::MakeGameRequest() {
    core::GameManager* gm = core::GameManager::getInstance();
    if (!gm) return;
    sendChat(protocol::messages::gameRequest(gm->CurrentUser->Name, gm->CurrentUser->Avatar));
}

void MultiplayerController::MakeMove(int move) {
    sendChat(protocol::messages::move(move));
}
void MultiplayerController::TurnRecived() {
    sendChat(protocol::messages::turnReceived());
}
void MultiplayerController::LeaveGame() {
    sendChat(protocol::messages::leaveGame());
}

void MultiplayerController::MoveComplete() {
    core::GameManager* gm = core::GameManager::getInstance();
    if (!gm) return;
    sendChat(protocol::messages::moveComplete(gm->GameOver, gm->Winner));
}

void MultiplayerController::sendChat(const std::string& msg) {
    if (!chatSender || msg.empty()) return;
    try {
        chatSender(msg);
    } catch (...) {
        // A message that fails to go out is lost; the game server's next message sets things right.
    }
}

} // namespace talvine::online
