/*
 * Carries a panel from a joined room to the board, or out of the room again. The player list
 * stores the opponent in the shared app state, and the start message then loads the board only if
 * that opponent is known, so the list has to come first. The panels built on this class set
 * roomStatus and RoomNumber, which decide here whether a closed room is their own and whether
 * there is a room to leave.
 */
#include "online/RoomPanel.h"

#include <exception>

#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "core/MessageBox.h"
#include "online/MultiplayerController.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/log/Log.h"
#include "platform/ui/Text.h"
#include "protocol/messages/MessageTags.h"
#include "protocol/messages/ServerMessage.h"

namespace talvine::online {

namespace tags = protocol::messages::tags;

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

void RoomPanel::onServerMessage(std::string, std::string msg) {
    // Parsing and reading fields may throw on a malformed message; catching it here keeps the
    // exception from reaching the code that raised the event.
    try {
        auto message = protocol::messages::ServerMessage::parse(msg);
        if (!message) return;
        core::GameManager& gm = *core::GameManager::getInstance();
        if (message->is(tags::RoomInfo)) {
            const int me = gm.CurrentUser->ID;
            bool others = false;
            for (const auto& entry : message->records("ROOM_DATA")) {
                const int id = entry.integer("PLAYER_ID");
                if (id == me) continue;
                others = true;
                // An existing opponent object is updated in place. Should the list name several
                // other players, the last one read remains.
                if (!gm.Opponent) gm.Opponent = std::make_shared<core::UserController>();
                gm.Opponent->ID = id;
                gm.Opponent->Name = entry.text("DISPLAY_NAME");
                gm.Opponent->Avatar = entry.text("PIC");
                gm.OpponentFind = true;
            }
            // Called for an empty list too, since a table without another player is just what a
            // derived panel may need to act on.
            onPlayersListed(others);
        } else if (message->is(tags::StartDeal)) {
            startGame();
        }
    } catch (const std::exception&) {
        // An unreadable message ends here; what it already set stays set.
    }
}

void RoomPanel::startGame() {
    core::GameManager* gm = core::GameManager::getInstance();
    // A start message that comes before an opponent was listed is ignored, so the board does not
    // open without one.
    if (!gm || !gm->OpponentFind) return;
    engine().loadScene("Board");
}

void RoomPanel::onRoomClosed(std::string roomId, std::string reason) {
    // The notice may concern another room. RoomNumber is kept across showings, so the status and
    // the panel's visibility are checked along with the id.
    if (roomStatus < 1 || roomId != RoomNumber || !gameObject().activeInHierarchy()) return;
    // The room is gone (nobody came in time, or a stake could not be taken): nothing is left to leave.
    log::info("Room closed under the panel: " + roomId);
    if (auto* box = findService<core::MessageBox>())
        box->showMessage("Error", reason.empty() ? "This table was closed." : shownReason(std::move(reason)));
    // Hides the panel directly instead of calling leave(), which would send messages for a room
    // that no longer exists.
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
