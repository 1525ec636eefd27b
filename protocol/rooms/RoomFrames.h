#pragma once
// Reading and writing the frames of the room-service protocol (RoomProtocol.h). Readers never throw: a frame
// they cannot read gives nothing (and a reason), so hostile input only ever earns an error reply.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/rooms/RoomProtocol.h"

namespace talvine::protocol::rooms {

// A client request; the fields its op does not use stay empty.
struct Request {
    std::string op;
    std::uint64_t id = 0;
    std::string user, auth, key; // connect
    std::string session;         // recover
    std::uint64_t seq = 0;       // recover: last frame received; ack: frames received
    std::string room;            // join, subscribe, unsubscribe, leave, chat
    std::string name, owner;     // create
    std::int32_t maxUsers = 0;   // create
    Properties properties;       // create, join_properties
    bool hasProperties = false;
    std::string text; // chat
    // chat: the text as the frame wrote it, a JSON string with its quotes and escapes; it points into the
    // frame, so it is valid only while the frame is.
    std::string_view quotedText;
};

// A frame from the service: a reply (re > 0, or an error reply with re 0) or an event (ev not empty).
struct ServiceFrame {
    std::uint64_t seq = 0; // 0: not numbered
    std::uint64_t re = 0;
    std::string ev;
    std::uint8_t code = code::Ok;
    std::optional<RoomInfo> room;
    std::string session;
    std::uint64_t lastRequest = 0;
    std::string error;
    std::string roomId, sender, text; // events: "room", "sender", "text" (chat) or "reason" (room_closed)
    Properties properties, locked;    // the properties events, whose "room" is the room's data (room)
    bool isReply() const { return ev.empty(); }
    bool aboutProperties() const { return ev == event::PropertiesUpdated || ev == event::PropertiesChanged; }
};

std::string encode(const Request& request);
std::optional<Request> decodeRequest(std::string_view frame, std::string& why);

// The frame's JSON after its opening brace, so one body can be numbered for each receiver cheaply.
std::string frameBody(const ServiceFrame& frame);
// frameBody of an event, from its fields (a room's chat line is written once for all its receivers).
std::string eventBody(std::string_view ev, std::string_view roomId, std::string_view sender, std::string_view text);
// eventBody of a chat line whose text is already a JSON string (as a request carried it): not escaped again.
std::string chatBody(std::string_view roomId, std::string_view sender, std::string_view quotedText);
// Writes a frame's opening, "{" and when numbered "\"seq\":N,", at out (room for maxOpening characters)
// and returns its end; the body follows it.
inline constexpr std::size_t maxOpening = 28;
char* writeOpening(std::uint64_t seq, char* out);
std::optional<ServiceFrame> decodeServiceFrame(std::string_view frame);

// Whether text is valid UTF-8 without NUL bytes.
bool cleanUtf8(std::string_view text);

} // namespace talvine::protocol::rooms
