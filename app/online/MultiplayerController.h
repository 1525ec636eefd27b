#pragma once
// The app's one link to the room service and, through it, to the game server: connects once the user and
// the room-service settings are known, shows the connection's state (a coloured indicator and a
// connection-lost pop-up with a reconnect action), offers the room operations of the online panels,
// writes the game-server messages, and hands every room result, and every chat message read once as its
// game message, to the event hub; a room's changed properties only go to the log.
// One instance for the whole run; it reaches the room-service client through the services.
#include <cstdint>
#include <optional>
#include <string>

#include "core/OnlineMatch.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Event.h"
#include "platform/rooms/RoomClient.h"

namespace talvine::ui {
class Image;
}

namespace talvine::online {

class MultiplayerController : public engine::Component, public core::OnlineMatch, public rooms::RoomListener {
public:
    static MultiplayerController* getInstance() { return engine::instanceOf<MultiplayerController>(); }

    // The last connection result (10 while a reconnect from the pop-up is pending).
    int ConnectionState = 0;
    engine::GameObject* ConnectionPopUp = nullptr;
    engine::GameObject* LoadingSymbol = nullptr;
    ui::Image* indicator = nullptr;

    static constexpr int ReconnectPending = 10;

    // A room the service closed, with the reason it gives ("" for none): the online panels tell the player.
    static inline engine::Event<std::string, std::string> onRoomClosedNotice;
    // Whether the link is up: the last connection result was 0 or 8.
    bool connected() const { return linkUp_; }
    // Whether the link is being recovered (9, or a reconnect asked for during it).
    bool recovering() const { return recovering_; }

    // The connection routine: initialize, recovery allowance, listeners, connect.
    void onMakeInternetConnection();
    // Runs the connection routine again when the link failed for good (nothing while a connection or a
    // recovery is under way), so a player is not kept offline for the rest of the run.
    void retryIfLost();

    // Room operations of the online panels; results come back as hub raises.
    void JoinRoom();
    void createRoom();
    void joinRoomWithID(const std::string& id);
    void subscribeRoom(const std::string& id);
    void LeaveRoom(const std::string& id);
    // The room of the user's game: the last one subscribed to, "" once left (a report names it).
    const std::string& roomId() const { return roomId_; }
    // {"FEE": RoomFee, "ROOM_TYPE": TableType}, integers; nothing when there is no app state.
    static std::optional<rooms::Properties> RoomProperty();

    // Message writers; each hands its text to sendChat.
    void MakeGameRequest();
    void MakeMove(int move) override;
    void TurnRecived() override;
    void LeaveGame() override;
    void MoveComplete() override;
    void Resign() override;
    void AnswerRematch(bool accept) override;

    // Sends a chat text to the joined room; "" is not sent; failures are swallowed.
    void sendChat(const std::string& msg);
    void SendChatMessage(const std::string& message) { sendChat(message); }
    void sendMsg(const std::string&) {}
    void disconnect();

    // The pop-up: updated every fixed step; its action button reconnects.
    void openPanel();
    void reconnectWithPopUp();
    void Reconnect();

    void awake() override;
    void start() override;
    void fixedUpdate() override;

    // The room-service client's callbacks.
    void onConnection(std::uint8_t result) override;
    void onRoomCreated(const rooms::RoomOutcome& outcome) override;
    void onRoomJoined(const rooms::RoomOutcome& outcome) override;
    void onRoomSubscribed(const rooms::RoomOutcome& outcome) override;
    void onRoomUnsubscribed(const rooms::RoomOutcome& outcome) override;
    void onChat(const std::string& sender, const std::string& text) override;
    void onRoomClosed(const std::string& roomId, const std::string& reason) override;
    // A room's properties changed: only written to the log.
    void onRoomPropertiesUpdated(const rooms::RoomInfo& room) override;
    void onUserChangedRoomProperties(const rooms::RoomInfo& room, const std::string& sender,
                                     const rooms::Properties& properties, const rooms::Properties& locked) override;

private:
    rooms::RoomClient* client() const { return findService<rooms::RoomClient>(); }
    bool readyToConnect() const;
    void setIndicator(int colour);
    // The dot as the player reads it: the link's colour while there is a player, red without one
    // (the offline screen's stand-by player, or nobody logged in), hidden before the first result.
    void showIndicator();
    void tellLinkLost();

    bool claimed_ = false;
    bool rematchOffered_ = false; // an offer stands that the user has not answered
    int connectedUser_ = 0;       // the user the last connection routine ran for
    bool linkUp_ = false;
    bool recovering_ = false;
    bool connecting_ = false; // a connection routine waits for its result
    int linkColour_ = -1;     // the colour of the last connection result; -1 before the first
    std::string roomId_;
};

} // namespace talvine::online
