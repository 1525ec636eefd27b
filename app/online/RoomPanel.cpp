#include "online/RoomPanel.h"

#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "core/MessageBox.h"
#include "core/Texts.h"
#include "online/MultiplayerController.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/log/Log.h"
#include "platform/ui/Text.h"

namespace talvine::online {

namespace texts = core::texts;

namespace messages = protocol::messages;

namespace {
// A reason from the room service is shown as it comes, within a length a message box can hold.
std::string shownReason(std::string text) {
    constexpr std::size_t kMax = 240;
    if (text.size() <= kMax) return text;
    // The cut moves back over UTF-8 continuation bytes so that no character is split. If a
    // two-byte character fills bytes 239 and 240, the cut goes from 240 to 239 and drops it whole.
    std::size_t cut = kMax;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    return text + "...";
}
} // namespace

MultiplayerController* RoomPanel::controller() const {
    return MultiplayerController::getInstance();
}

void RoomPanel::setMessage(const std::string& text) {
    if (RoomMessage) RoomMessage->text = text;
}

void RoomPanel::showLoading(bool shown) {
    if (loading) loading->setActive(shown);
}

void RoomPanel::coverBehind() {
    if (Behind) Behind->setActive(false);
}

void RoomPanel::onDisable() {
    // Also when the scene goes: a card already taken down stays down.
    if (Behind && !Behind->destroyed()) Behind->setActive(true);
}

void RoomPanel::subscribeGameMessages() {
    subscribeUntilHidden(core::BoardDelegate::onServerMessage, &RoomPanel::onServerMessage);
    subscribeUntilHidden(MultiplayerController::onRoomClosedNotice, &RoomPanel::onRoomClosed);
}

void RoomPanel::onServerMessage(std::string, const messages::ServerMessage& message) {
    if (const auto* info = std::get_if<messages::RoomInfo>(&message)) {
        core::GameManager& gm = *core::GameManager::getInstance();
        const int me = gm.match().CurrentUser->ID;
        bool others = false;
        for (const messages::RoomPlayer& player : info->players) {
            if (player.playerId == me) continue;
            others = true;
            // The id is read as a 32-bit one.
            gm.matchWriter().seatOnlineOpponent(static_cast<int>(player.playerId), player.displayName, player.pic);
        }
        // A list that broke off part way keeps the players it named, and tells nothing more.
        if (info->complete) onPlayersListed(others);
    } else if (std::holds_alternative<messages::StartDeal>(message)) {
        startGame();
    } else if (const auto* found = std::get_if<messages::MatchFound>(&message)) {
        // Matched with a player waiting at another table of the stake, who keeps a seat for the user a few
        // seconds: this table is left for theirs (a seat gone meanwhile makes a new table, as a failed join does).
        MultiplayerController* mc = controller();
        if (!mc || roomStatus < 1 || found->room == RoomNumber) return;
        log::info("Matched at another table");
        mc->LeaveRoom(RoomNumber);
        roomStatus = 0;
        mc->joinRoomWithID(found->room);
    }
}

void RoomPanel::startGame() {
    core::GameManager* gm = core::GameManager::getInstance();
    if (!gm || !gm->match().OpponentFind) return;
    engine().loadScene("Board");
}

void RoomPanel::onRoomClosed(std::string roomId, std::string reason) {
    if (roomStatus < 1 || roomId != RoomNumber || !gameObject().activeInHierarchy()) return;
    // The room is gone (nobody came in time, or a stake could not be taken): nothing is left to leave.
    log::info("Room closed under the panel: " + roomId);
    if (auto* box = findService<core::MessageBox>())
        box->showMessage(texts::common::Error,
                         reason.empty() ? texts::onlineTable::Closed : shownReason(std::move(reason)));
    gameObject().setActive(false);
}

void RoomPanel::leaveGameAndRoom() {
    if (MultiplayerController* mc = controller()) {
        // Goes out before the room is left, because the message travels as chat to the joined
        // room.
        mc->LeaveGame();
        if (roomStatus >= 1) mc->LeaveRoom(RoomNumber);
    }
}

void RoomPanel::leave() {
    leaveGameAndRoom();
    gameObject().setActive(false);
}

} // namespace talvine::online
