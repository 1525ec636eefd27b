/*
 * Keeps one connection to the room service and turns its callbacks into app events. The fixed step
 * starts the connection once a player and the settings are there, and onConnection() turns each
 * result code into the flags that the indicator, the pop-up and the retry paths read. Room
 * requests go out through the client, and their outcomes come back as callbacks that are raised on
 * the hub. Game messages travel as chat text both ways, written through sendChat() and parsed in
 * onChat().
 */
#include "online/MultiplayerController.h"

#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "core/MessageBox.h"
#include "core/Texts.h"
#include "platform/device/Device.h"
#include "platform/engine/GameObject.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/Image.h"
#include "protocol/messages/PlayerMessage.h"
#include "protocol/messages/ServerMessage.h"

namespace talvine::online {

namespace texts = core::texts;

namespace messages = protocol::messages;

namespace {

enum Colour { Green, Red, Yellow };

core::RoomResult toResult(const rooms::RoomOutcome& o) {
    core::RoomResult r;
    r.result = o.result;
    r.data.id = o.room.id;
    r.data.owner = o.room.owner;
    r.data.maxUsers = o.room.maxUsers;
    r.data.name = o.room.name;
    r.data.properties = o.room.properties;
    return r;
}

} // namespace

// Only the instance that wins the claim is attached as the OnlineMatch service. Any other stays
// idle, because start(), fixedUpdate() and retryIfLost() return without the claim.
void MultiplayerController::awake() {
    claimed_ = engine::claimSingleInstance(*this);
    if (claimed_) holdUntilDestroyed(engine().services().attach<core::OnlineMatch>(*this));
}

void MultiplayerController::start() {
    if (!claimed_) return;
    if (ConnectionPopUp) ConnectionPopUp->setActive(false);
    if (readyToConnect()) onMakeInternetConnection();
}

// The checks run from left to right, so a true result also means that the app state and
// CurrentUser exist; fixedUpdate() relies on that when it reads the ID.
bool MultiplayerController::readyToConnect() const {
    core::GameManager* gm = core::GameManager::getInstance();
    return gm && gm->match().CurrentUser && gm->match().CurrentUser->ID > 0 && !gm->config().ipAddress.empty() &&
           gm->config().port > 0;
}

void MultiplayerController::fixedUpdate() {
    if (!claimed_) return;
    // The connection starts after the login, once the refresh has brought the room-service settings; a
    // different user logging in later gets a connection of its own.
    if (readyToConnect() && core::GameManager::getInstance()->match().CurrentUser->ID != connectedUser_)
        onMakeInternetConnection();
    openPanel();
    showIndicator();
}

void MultiplayerController::onMakeInternetConnection() {
    rooms::RoomClient* c = client();
    core::GameManager* gm = core::GameManager::getInstance();
    if (!c || !gm || !gm->match().CurrentUser) return;
    c->initialize(gm->config().appKey, gm->config().ipAddress, gm->config().port);
    c->setRecoveryAllowance(120);
    for (auto kind : {rooms::ListenerKind::Connection, rooms::ListenerKind::Chat, rooms::ListenerKind::Lobby,
                      rooms::ListenerKind::Notification, rooms::ListenerKind::Room, rooms::ListenerKind::Update,
                      rooms::ListenerKind::Zone})
        c->addListener(kind, *this);
    // Recorded before any result is known: fixedUpdate() compares it with the current ID, so a
    // connection that fails is not started again on every step. connecting_ is also set before
    // connect(), so that a result delivered within the call can clear it.
    connectedUser_ = gm->match().CurrentUser->ID;
    connecting_ = true;
    // The arena checks the login token with the backend, so the auth data is the stored token.
    prefs::PrefsStore* store = findService<prefs::PrefsStore>();
    c->connect(std::to_string(gm->match().CurrentUser->ID), store ? store->getString("TOKEN") : std::string());
}

void MultiplayerController::retryIfLost() {
    if (!claimed_ || linkUp_ || recovering_ || connecting_ || !readyToConnect()) return;
    // State 0 is both the value before any result and the result of a good connection, so neither
    // is retried. ReconnectPending means the pop-up has already asked. After a plain failure such
    // as 4 the routine runs again.
    if (ConnectionState == 0 || ConnectionState == ReconnectPending) return;
    onMakeInternetConnection();
}

void MultiplayerController::onConnection(std::uint8_t result) {
    log::info("Connection State " + std::to_string(result));
    // A dropped link that could not be recovered: the indicator turns red without the pop-up, so the
    // player is told here what it means (during a game the arena gives the game to the other player).
    const bool lostForGood = recovering_ && result != 0 && result != 8 && result != 9;
    // recovering_ had to be read above, as it is overwritten below. With 9 and then 4, lostForGood
    // is true and the player gets the message; a first attempt that ends in 4 gets none.
    ConnectionState = result;
    connecting_ = false;
    linkUp_ = result == 0 || result == 8;
    recovering_ = result == 9;
    if (lostForGood) tellLinkLost();
    if (result == 9) {
        setIndicator(Yellow);
    } else if (result == 8) {
        setIndicator(Green);
    } else if (result == 0) {
        if (rooms::RoomClient* c = client()) c->joinLobby();
        setIndicator(Green);
    } else {
        setIndicator(Red);
    }
}

void MultiplayerController::tellLinkLost() {
    auto* box = findService<core::MessageBox>();
    if (!box) return;
    core::GameManager* gm = core::GameManager::getInstance();
    // The lost-game text needs an online match that is not over, with the board as the active
    // scene; a link lost anywhere else gets the general text.
    const bool inGame = gm && gm->match().Multiplayer && !gm->match().GameOver && engine().activeSceneName() == "Board";
    box->showMessage(texts::common::Error, inGame ? texts::connection::GameLost : texts::connection::NotRestored);
}

void MultiplayerController::setIndicator(int colour) {
    linkColour_ = colour;
    showIndicator();
}

void MultiplayerController::showIndicator() {
    if (!indicator || linkColour_ < 0) return;
    // Without a player nothing can be played online, whatever the link does: the offline screen
    // seats a stand-by player (ID -1) while a link made before may still be up.
    const core::GameManager* gm = core::GameManager::getInstance();
    const bool player = gm && gm->match().CurrentUser && gm->match().CurrentUser->ID > 0;
    indicator->gameObject().setActive(true);
    // The override is for display only: linkColour_ keeps the link's own colour, so a green link
    // shows red without a player and green again once there is one.
    switch (player ? linkColour_ : Red) {
    case Green:
        indicator->color = engine::Color{0, 255, 0, 255};
        break;
    case Red:
        indicator->color = engine::Color{255, 0, 0, 255};
        break;
    default:
        indicator->color = engine::Color{255, 235, 4, 255}; // (1, 0.92156863, 0.015686275, 1)
        break;
    }
}

// While the network is unreachable the pop-up stays as it was. Otherwise 1, 4 and 9 count as lost;
// ReconnectPending does not, so asking for a reconnect closes the pop-up and a following 1, 4 or 9
// opens it again.
void MultiplayerController::openPanel() {
    if (!device::Device::networkReachable() || !ConnectionPopUp) return;
    const bool lost = ConnectionState == 1 || ConnectionState == 4 || ConnectionState == 9;
    if (lost != ConnectionPopUp->activeSelf()) {
        if (LoadingSymbol) LoadingSymbol->setActive(false);
        ConnectionPopUp->setActive(lost);
    }
}

// After 1 or 4 the whole connection routine runs; after 9 the client is asked to recover the link.
// In any other state, ReconnectPending included, this does nothing, so a second tap starts no
// second attempt.
void MultiplayerController::reconnectWithPopUp() {
    if (ConnectionState == 1 || ConnectionState == 4) {
        ConnectionState = ReconnectPending;
        if (LoadingSymbol) LoadingSymbol->setActive(true);
        onMakeInternetConnection();
    } else if (ConnectionState == 9) {
        Reconnect();
    }
}

void MultiplayerController::Reconnect() {
    ConnectionState = ReconnectPending;
    // With this set, retryIfLost() holds back, and a failing result is reported as a link lost for
    // good.
    recovering_ = true;
    if (rooms::RoomClient* c = client()) c->recoverConnection();
}

std::optional<rooms::Properties> MultiplayerController::RoomProperty() {
    core::GameManager* gm = core::GameManager::getInstance();
    if (!gm) return std::nullopt;
    // Joining and creating use the same two properties, so a room created for a fee of 50 and type
    // 1 carries exactly what a later JoinRoom() for that table asks for.
    return rooms::Properties{{"FEE", gm->match().RoomFee}, {"ROOM_TYPE", gm->match().TableType}};
}

void MultiplayerController::JoinRoom() {
    if (rooms::RoomClient* c = client()) c->joinRoomWithProperties(RoomProperty());
}

void MultiplayerController::createRoom() {
    if (rooms::RoomClient* c = client()) c->createRoom("Match", "Connect", 2, RoomProperty());
}

void MultiplayerController::joinRoomWithID(const std::string& id) {
    if (rooms::RoomClient* c = client()) c->joinRoom(id);
}

void MultiplayerController::subscribeRoom(const std::string& id) {
    if (rooms::RoomClient* c = client()) c->subscribeRoom(id);
}

void MultiplayerController::LeaveRoom(const std::string& id) {
    if (id == roomId_) roomId_.clear();
    if (rooms::RoomClient* c = client()) c->leaveRoom(id);
}

void MultiplayerController::onRoomCreated(const rooms::RoomOutcome& outcome) {
    core::BoardDelegate::roomCreated(toResult(outcome));
}

void MultiplayerController::onRoomJoined(const rooms::RoomOutcome& outcome) {
    core::BoardDelegate::roomJoined(toResult(outcome));
}

void MultiplayerController::onRoomSubscribed(const rooms::RoomOutcome& outcome) {
    // Stored before the raise, so a listener asking for roomId() sees the new room; a failed
    // subscription keeps the former id.
    if (outcome.result == 0) roomId_ = outcome.room.id;
    core::BoardDelegate::roomSubscribe(toResult(outcome));
}

void MultiplayerController::onRoomUnsubscribed(const rooms::RoomOutcome& outcome) {
    if (outcome.result == 0) LeaveRoom(outcome.room.id);
}

void MultiplayerController::onChat(const std::string& sender, const std::string& text) {
    if (!client()) return;
    // Read once for every screen; chat lines and timer ticks stay out of the log.
    auto message = protocol::messages::readServerMessage(text);
    if (!message) {
        log::warning("A room message that is no game message was dropped");
        return;
    }
    // The flag is updated before the message is passed on: a screen that answers the offer during
    // the raise calls AnswerRematch(), and the flag it clears has to stay cleared. A new deal ends
    // an offer just as a closing does, so a later LeaveGame() sends no decline.
    if (std::holds_alternative<messages::RematchOffer>(*message))
        rematchOffered_ = true;
    else if (std::holds_alternative<messages::RematchClosed>(*message) ||
             std::holds_alternative<messages::StartDeal>(*message))
        rematchOffered_ = false;
    core::BoardDelegate::chatRecevied(sender, *message);
}

void MultiplayerController::onRoomClosed(const std::string& roomId, const std::string& reason) {
    log::info("Room " + roomId + " closed" + (reason.empty() ? std::string() : ": " + reason));
    onRoomClosedNotice.raise(roomId, reason);
}

void MultiplayerController::onRoomPropertiesUpdated(const rooms::RoomInfo& room) {
    log::info("onUpdateProperty " + room.id + " " + room.name + " (owner " + room.owner + ", at most " +
              std::to_string(room.maxUsers) + " users)");
}

void MultiplayerController::onUserChangedRoomProperties(const rooms::RoomInfo&, const std::string&,
                                                        const rooms::Properties& properties, const rooms::Properties&) {
    // A property that is not there reads as empty text, as a missing field of a game message does.
    const auto game = properties.find("GAME");
    log::info("onUserChangeRoomProperty " + (game == properties.end() ? std::string() : std::to_string(game->second)));
}

void MultiplayerController::MakeGameRequest() {
    core::GameManager* gm = core::GameManager::getInstance();
    if (!gm || !gm->match().CurrentUser) return;
    sendChat(messages::write(messages::GameRequest{gm->match().CurrentUser->Name, gm->match().CurrentUser->Avatar}));
}

void MultiplayerController::MakeMove(int move) {
    sendChat(messages::write(messages::Move{move}));
}

void MultiplayerController::TurnRecived() {
    sendChat(messages::write(messages::TurnReceived{}));
}

void MultiplayerController::LeaveGame() {
    // Going away from an offer is no to it: the other player hears a decline rather than a departure.
    if (rematchOffered_) AnswerRematch(false);
    // A decline, if one was due, has been sent by now, so it goes out ahead of the departure.
    sendChat(messages::write(messages::LeaveGame{}));
}

// GameOver and Winner are read at the moment of the call, so the move's outcome must be in the
// match state before this is called.
void MultiplayerController::MoveComplete() {
    core::GameManager* gm = core::GameManager::getInstance();
    if (!gm) return;
    sendChat(messages::write(messages::MoveComplete{gm->match().GameOver, gm->match().Winner}));
}

void MultiplayerController::Resign() {
    sendChat(messages::write(messages::Resign{}));
}

void MultiplayerController::AnswerRematch(bool accept) {
    rematchOffered_ = false;
    sendChat(messages::write(messages::Rematch{accept}));
}

void MultiplayerController::sendChat(const std::string& msg) {
    rooms::RoomClient* c = client();
    if (!c || msg.empty()) return;
    try {
        c->sendChat(msg);
    } catch (...) {
        // A message that fails to go out is lost; the game server's next message sets things right.
    }
}

void MultiplayerController::disconnect() {
    rooms::RoomClient* c = client();
    if (!c) return;
    try {
        c->disconnect();
    } catch (...) {
    }
}

} // namespace talvine::online
