#pragma once
// The room service over the protocol of protocol/rooms: what the links bring is read here and handed to
// the part that owns its state (links and their limits, sessions and recovery, rooms and matchmaking,
// settlement), and a room's chat text to the room or to its game table. Everything here runs on the
// arena's one thread; links are WebSocket connections, the backend is reached through BackendLink, timers
// run on the Scheduler's clock.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "arena/BackendLink.h"
#include "arena/GameStarts.h"
#include "arena/Link.h"
#include "arena/LinkAdmission.h"
#include "arena/RoomOperations.h"
#include "arena/RoomRegistry.h"
#include "arena/Scheduler.h"
#include "arena/SessionRegistry.h"
#include "arena/Settings.h"
#include "arena/Settlements.h"

namespace talvine::arena {

// The local room operations are its own; a gateway routes them elsewhere (routeRooms).
class RoomService : public RoomOperations {
public:
    using Post = std::function<void(std::function<void()>)>;
    // post runs work on the arena's thread after the current event.
    // nodeId: a cluster node's (RoomRegistry), empty for one arena alone.
    RoomService(const Settings& settings, Scheduler& scheduler, BackendLink& backend, Post post,
                const std::string& nodeId = {});
    RoomService(const RoomService&) = delete;
    RoomService& operator=(const RoomService&) = delete;

    // From the links.
    bool admit(const std::shared_ptr<Link>& link) { return links_.admit(link); } // false: over the limits
    void acceptFailed(const std::string& why) { links_.refused(why); }           // out of descriptors and the like
    void opened(Link& link) { links_.opened(link); }                             // WebSocket handshake done
    void received(Link& link, std::string_view text);
    void refused(Link& link, std::string_view why); // a frame the link could not take (binary, too big)
    void heard(Link& link) { links_.heard(link); }  // a ping or any frame
    void closed(Link& link);
    // The arena stops: games in progress are settled as abandoned (waiting for the backend), links closed.
    void shutdown();
    // A cluster host cut off from the cluster: every game in progress ends as abandoned and no room is made
    // or joined until it is back (false).
    void cutOff(bool on);

    // A gateway's room operations go through ops (which outlives the service's sessions) instead of the
    // rooms here.
    void routeRooms(RoomOperations& ops) { ops_ = &ops; }
    // The rooms of this process, a room's request on them, and a session leaving them.
    void request(Session& session, Link& link, const protocol::rooms::Request& request) override;
    void sessionEnded(Session& session) override { rooms_.sessionEnded(session); }
    RoomRegistry& rooms() { return rooms_; }
    SessionRegistry& sessions() { return sessions_; }

    // Counters for tests and the log.
    std::size_t sessionCount() const { return sessions_.count(); }
    std::size_t roomCount() const { return rooms_.count(); }
    RoomRegistry::States roomStates() const { return rooms_.states(); }
    std::size_t linkCount() const { return links_.count(); }
    std::size_t pendingSettlements() const { return settlements_.pending(); }
    std::size_t framesKept() const { return sessions_.framesKept(); }
    // Told how long a waiting player waited when an opponent joins their room.
    void onMatched(std::function<void(Millis waited)> told) { rooms_.matched = std::move(told); }
    // Whether the user has a session whose link is up.
    bool linkUp(std::int64_t user) {
        Session* s = sessions_.ofUser(user);
        return s && s->link;
    }

private:
    void handle(Link& link, const protocol::rooms::Request& request);
    void chat(Session& session, Link& link, const protocol::rooms::Request& request);

    Settings settings_;
    LinkAdmission links_;
    Settlements settlements_;
    GameStarts starts_;
    SessionRegistry sessions_;
    RoomRegistry rooms_;
    bool cutOff_ = false;
    RoomOperations* ops_ = this;
};

} // namespace talvine::arena
