/*
 * Walks the user into a room by a chain of requests, each sent from the handler of the previous
 * result: create leads to join, join to subscribe, and subscribe to the game request. A stake
 * table starts with the join and a private one with the create. A failed join or subscription
 * falls back to creating a room, which enters the chain again from its start.
 */
#include "online/CreateTable.h"

#include <memory>

#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "core/Texts.h"
#include "online/MultiplayerController.h"
#include "online/StakeTerms.h"
#include "platform/engine/GameObject.h"
#include "platform/log/Log.h"
#include "platform/share/Share.h"
#include "platform/ui/Text.h"

namespace talvine::online {

namespace texts = core::texts;

namespace {
// Without app state this is false, so the panel then acts as a stake table.
bool privateTable() {
    core::GameManager* gm = core::GameManager::getInstance();
    return gm && gm->match().TableType == 2;
}
} // namespace

void CreateTable::onEnable() {
    coverBehind();
    if (MultiplayerController* mc = controller()) {
        if (privateTable())
            mc->createRoom();
        else
            mc->JoinRoom();
    }
    if (OpponentFind) OpponentFind->setActive(false);
    if (ShareCodePanel) ShareCodePanel->setActive(false);
    if (CopiedNote) CopiedNote->setActive(false);
    // Each showing starts a new search, so the busy symbol comes back with it.
    showLoading(true);
    setMessage("");
    if (Heading) Heading->text = privateTable() ? texts::onlineTable::PrivateTitle : texts::onlineTable::Title;
    subscribeUntilHidden(core::BoardDelegate::onRoomJoin, &CreateTable::onRoomJoin);
    subscribeUntilHidden(core::BoardDelegate::onRoomCreated, &CreateTable::onRoomCreated);
    subscribeUntilHidden(core::BoardDelegate::onRoomSubscribe, &CreateTable::onRoomSubscribe);
    subscribeGameMessages();
}

void CreateTable::onRoomJoin(core::RoomResult result) {
    log::info("Rooom Join " + std::to_string(result.result));
    showLoading(false);
    MultiplayerController* mc = controller();
    if (!mc) return;
    if (result.result != 0) {
        mc->createRoom();
        return;
    }
    // 1 means joined; onRoomSubscribe() makes it 2 once the room is subscribed to as well.
    roomStatus = 1;
    RoomNumber = result.data.id;
    mc->subscribeRoom(RoomNumber);
    setMessage(texts::onlineTable::Joined);
}

void CreateTable::onRoomCreated(core::RoomResult result) {
    log::info("Rooom Create " + std::to_string(result.result));
    showLoading(false);
    // Of the three result handlers this is the only one that ends the chain on failure: the
    // message stays and no other request is sent.
    if (result.result != 0) {
        setMessage(texts::onlineTable::NotCreated);
        return;
    }
    RoomNumber = result.data.id;
    if (MultiplayerController* mc = controller()) mc->joinRoomWithID(RoomNumber);
    setMessage(texts::onlineTable::Joined);
}

void CreateTable::onRoomSubscribe(core::RoomResult result) {
    log::info("Rooom Sub " + std::to_string(result.result));
    MultiplayerController* mc = controller();
    if (!mc) return;
    if (result.result != 0) {
        mc->createRoom();
        return;
    }
    roomStatus = 2;
    RoomNumber = result.data.id;
    mc->MakeGameRequest();
    // A private table shows its code and returns before the search window, since the opponent
    // comes by the code.
    if (privateTable()) {
        if (RoomID) RoomID->text = RoomNumber;
        if (CodeStake)
            if (core::GameManager* gm = core::GameManager::getInstance())
                CodeStake->text = stakeTerms(gm->match().RoomFee);
        if (ShareCodePanel) ShareCodePanel->setActive(true);
        return;
    }
    // A new record for the opponent "ROOM_INFO" will name.
    if (core::GameManager* gm = core::GameManager::getInstance()) gm->matchWriter().awaitOpponent();
    if (OpponentFind) OpponentFind->setActive(true);
}

void CreateTable::shareCode() {
    // With no room id there is nothing to copy, so the clipboard keeps what it held and the note
    // is not shown.
    if (RoomNumber.empty()) return;
    share::toClipboard(RoomNumber);
    if (CopiedNote) CopiedNote->setActive(true);
}

void CreateTable::leaveRoom() {
    leave();
}

} // namespace talvine::online
