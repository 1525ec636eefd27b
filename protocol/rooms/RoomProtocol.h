#pragma once
// The room service's wire protocol, spoken by the arena and the app's room client: WebSocket, one JSON
// object per text frame.
//
// Client to service, every request with a request id "id" (increasing per session, from 1):
//   {"op":"connect","id":1,"user":"42","auth":"<login token>","key":"<app key>"}
//   {"op":"recover","id":7,"session":"<session id>","last":<last numbered frame received>}
//   {"op":"lobby"} {"op":"create","name","owner","max_users","properties":{"FEE":50,"ROOM_TYPE":1}}
//   {"op":"join","room"} {"op":"join_properties","properties"} {"op":"subscribe","room"}
//   {"op":"unsubscribe","room"} {"op":"leave","room"} {"op":"chat","room","text"} {"op":"disconnect"}
//   {"op":"ack","seq":n}: every numbered frame up to n has arrived (no id, no reply; an n not yet sent is
//   refused with code 4)
// Service to client:
//   replies {"re":<request id>,"code":c,...} with "room":{"id","owner","max_users","name","properties"},
//   "session", "last_request" or "error"; events {"ev":"chat","room","sender","text"},
//   {"ev":"room_closed","room","reason"}, and when a room's properties change (this arena never changes
//   them once the room is made) {"ev":"properties_updated" or "properties_changed" (by the user "sender"),
//   "room":{"id","owner","max_users","name","properties"},"sender","properties":{...},"locked":{...}}.
// After a successful connect every frame of the session carries "seq" (1, 2, ...) and is kept until
// acknowledged; a recover resends, in order, each one after "last", so nothing is lost or doubled across
// a dropped link. The replies to connect and recover, and to frames before a session exists, carry no
// "seq". A request whose id the session has already seen is not carried out again; the recover reply's
// "last_request" tells the client which requests to send again. An accepted chat gets no reply.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace talvine::protocol::rooms {

// Result codes of connections and room operations (unsigned 8-bit, 0 = success).
namespace code {
inline constexpr std::uint8_t Ok = 0;
inline constexpr std::uint8_t Refused = 1;         // the service refuses the connection now (login not checkable, full)
inline constexpr std::uint8_t NotFound = 2;        // no such room, or none that matches
inline constexpr std::uint8_t Full = 3;            // the room has no free place or its game has begun
inline constexpr std::uint8_t BadRequest = 4;      // unreadable or invalid request; a user name or login refused
inline constexpr std::uint8_t ConnectionError = 5; // no connection, or a session that cannot be recovered
inline constexpr std::uint8_t ClientFailure = 6;   // a failure inside the client
inline constexpr std::uint8_t Limit = 7;           // a limit of the connection: rate, rooms
inline constexpr std::uint8_t Recovered = 8;       // the dropped link is back
inline constexpr std::uint8_t Recoverable = 9;     // the link dropped; recovery is under way
} // namespace code

namespace op {
inline constexpr std::string_view Connect = "connect";
inline constexpr std::string_view Recover = "recover";
inline constexpr std::string_view Lobby = "lobby";
inline constexpr std::string_view Create = "create";
inline constexpr std::string_view Join = "join";
inline constexpr std::string_view JoinProperties = "join_properties";
inline constexpr std::string_view Subscribe = "subscribe";
inline constexpr std::string_view Unsubscribe = "unsubscribe";
inline constexpr std::string_view Leave = "leave";
inline constexpr std::string_view Chat = "chat";
inline constexpr std::string_view Disconnect = "disconnect";
inline constexpr std::string_view Ack = "ack";
} // namespace op

namespace event {
inline constexpr std::string_view Chat = "chat";
inline constexpr std::string_view RoomClosed = "room_closed";
inline constexpr std::string_view PropertiesUpdated = "properties_updated";
inline constexpr std::string_view PropertiesChanged = "properties_changed";
} // namespace event

// Cumulative acknowledgements: a client acknowledges its numbered frames once AckEveryFrames have come
// since its last "ack", or AckWithinMs after the first of them, whichever is sooner (one "ack" for many
// frames). The service keeps what is not acknowledged; its bound on kept frames is well above this.
inline constexpr std::uint64_t AckEveryFrames = 64;
inline constexpr int AckWithinMs = 100;

// Limits both sides keep.
inline constexpr std::size_t MaxFrameBytes = std::size_t{16} * 1024;
inline constexpr std::size_t MaxChatUnits = 1000; // UTF-16 units of one chat text
inline constexpr std::size_t MaxNameBytes = 64;   // room name, owner, display texts
inline constexpr std::size_t MaxAuthBytes = 256;
inline constexpr std::size_t MaxRoomIdBytes = 64;
inline constexpr std::size_t MaxProperties = 8;
inline constexpr std::size_t MaxPropertyKeyBytes = 32;

// Room properties: integer values by name ("FEE", "ROOM_TYPE").
using Properties = std::map<std::string, std::int32_t>;

struct RoomInfo {
    std::string id;
    std::string owner;
    std::int32_t maxUsers = 0;
    std::string name;
    Properties properties; // as the room was created (a joiner learns the stake from them)
    bool operator==(const RoomInfo&) const = default;
};

} // namespace talvine::protocol::rooms
