/*
 * Takes a typed code through joining, subscribing and asking for the game, each step started by
 * the success of the one before. roomStatus records how far this got, and the join button stays
 * locked from the tap until a refusal or an abandoned table makes another try possible. The start
 * of the game itself is handled in RoomPanel.
 */
#include "online/PrivateJoinGame.h"

#include "core/BoardDelegate.h"
#include "online/MultiplayerController.h"
#include "platform/engine/GameObject.h"
#include "platform/log/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"

namespace talvine::online {

void PrivateJoinGame::onEnable() {
    coverBehind();
    setMessage("");
    showLoading(false);
    allowJoin(true);
    subscribeUntilHidden(core::BoardDelegate::onRoomJoin, &PrivateJoinGame::onRoomJoin);
    subscribeUntilHidden(core::BoardDelegate::onRoomSubscribe, &PrivateJoinGame::onRoomSubscribe);
    subscribeGameMessages();
}

void PrivateJoinGame::onDisable() {
    // The base class brings back the card behind, so this override has to call it.
    RoomPanel::onDisable();
    setMessage("");
}

void PrivateJoinGame::allowJoin(bool allowed) {
    if (JoinButton) JoinButton->interactable = allowed;
}

void PrivateJoinGame::joinGame() {
    MultiplayerController* mc = controller();
    if (!mc || !PrivatePanelCode) return;
    showLoading(true);
    // Locked before the request goes out, so a refusal that arrives during the call can still
    // unlock it.
    allowJoin(false);
    mc->joinRoomWithID(PrivatePanelCode->text());
}

void PrivateJoinGame::onRoomJoin(core::RoomResult result) {
    log::info("Rooom Join " + std::to_string(result.result));
    showLoading(false);
    if (result.result != 0) {
        setMessage("Board is not find. You entered a wrong code.");
        allowJoin(true); // the code may be corrected and tried again
        return;
    }
    roomStatus = 1;
    RoomNumber = result.data.id;
    if (MultiplayerController* mc = controller()) mc->subscribeRoom(RoomNumber);
    setMessage("Room is join");
}

void PrivateJoinGame::onRoomSubscribe(core::RoomResult result) {
    log::info("Rooom Sub " + std::to_string(result.result));
    if (result.result != 0) {
        setMessage("Room is not subscribe");
        return;
    }
    roomStatus = 2;
    RoomNumber = result.data.id;
    // The game is asked for only now, after the subscription succeeded.
    if (MultiplayerController* mc = controller()) mc->MakeGameRequest();
}

void PrivateJoinGame::onPlayersListed(bool othersListed) {
    // Before status 2 a player list is not taken as proof that the table was abandoned.
    if (othersListed || roomStatus != 2) return;
    leaveGameAndRoom();
    // Reset only after leaving, because leaveGameAndRoom reads roomStatus and would not leave the
    // room at 0.
    roomStatus = 0;
    setMessage("The player who made this table has left it. Ask your friend for a new code.");
    allowJoin(true);
}

void PrivateJoinGame::codeChanged() {
    // A locked button means a join is running or done, and its status line must stay while the
    // field changes.
    if (JoinButton && JoinButton->interactable) setMessage("");
}

void PrivateJoinGame::closePanel() {
    leave();
}

} // namespace talvine::online
