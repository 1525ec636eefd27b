#pragma once
// What the room-service client reports, to the listeners registered for each kind of result. Every call
// comes on the main thread. Results carry the codes of protocol/rooms/RoomProtocol.h (0 = success).
#include <cstdint>
#include <string>

#include "protocol/rooms/RoomProtocol.h"

namespace talvine::rooms {

using protocol::rooms::Properties;
using protocol::rooms::RoomInfo;

// The outcome of a room operation: its code and the room's data.
struct RoomOutcome {
    std::uint8_t result = 0;
    RoomInfo room;
};

// The kinds a listener registers for; each kind carries the calls noted below.
enum class ListenerKind { Connection, Chat, Lobby, Notification, Room, Update, Zone };

class RoomListener {
public:
    virtual ~RoomListener() = default;
    // Connection: a connect or recovery result (0, 1, 4, 5, 6, 8, 9), and the end of a disconnect.
    virtual void onConnection(std::uint8_t /*result*/) {}
    virtual void onDisconnection(std::uint8_t /*result*/) {}
    // Lobby.
    virtual void onLobbyJoined(std::uint8_t /*result*/) {}
    // Zone: a room was created (with its new id).
    virtual void onRoomCreated(const RoomOutcome&) {}
    // Room.
    virtual void onRoomJoined(const RoomOutcome&) {}
    virtual void onRoomSubscribed(const RoomOutcome&) {}
    virtual void onRoomUnsubscribed(const RoomOutcome&) {}
    virtual void onRoomLeft(const RoomOutcome&) {}
    // The properties of a subscribed room were updated (the room's data).
    virtual void onRoomPropertiesUpdated(const RoomInfo&) {}
    // Chat: the result of a chat send (a refused one is reported with its code).
    virtual void onChatSent(std::uint8_t /*result*/) {}
    // Notification: a chat message of a subscribed room (also the user's own), a room closed by the service,
    // a user who changed a subscribed room's properties (all of them, and those locked).
    virtual void onChat(const std::string& /*sender*/, const std::string& /*text*/) {}
    virtual void onRoomClosed(const std::string& /*roomId*/, const std::string& /*reason*/) {}
    virtual void onUserChangedRoomProperties(const RoomInfo& /*room*/, const std::string& /*sender*/,
                                             const Properties& /*properties*/, const Properties& /*locked*/) {}
};

} // namespace talvine::rooms
