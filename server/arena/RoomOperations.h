#pragma once
// Where a connected session's room requests go: the rooms of this process (RoomService itself, one arena
// alone or a room host) or, on a gateway of a cluster, the room hosts over the internal links
// (GatewayRooms.h). The session, its numbered frames and its recovery stay with whoever holds the link.
#include "arena/Link.h"
#include "arena/Session.h"
#include "protocol/rooms/RoomFrames.h"

namespace talvine::arena {

class RoomOperations {
public:
    virtual ~RoomOperations() = default;
    // create, join, join_properties, subscribe, unsubscribe, leave and chat, read and checked for the session;
    // every reply and event reaches the session's frames.
    virtual void request(Session& session, Link& link, const protocol::rooms::Request& request) = 0;
    // The session ends: it leaves its rooms.
    virtual void sessionEnded(Session& session) = 0;
};

} // namespace talvine::arena
