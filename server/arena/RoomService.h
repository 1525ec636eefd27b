#pragma once
// The room service: sessions, rooms, matchmaking by properties, room chat and link recovery, over the
// protocol of protocol/rooms. Everything here runs on the arena's one thread; links are WebSocket
// connections, the backend is reached through BackendLink, timers run on the Scheduler's clock.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "arena/BackendLink.h"
#include "arena/Link.h"
#include "arena/Room.h"
#include "arena/Scheduler.h"
#include "arena/Session.h"
#include "arena/Settings.h"
#include "protocol/rooms/RoomFrames.h"

namespace talvine::arena {

class RoomService {
public:
    using Post = std::function<void(std::function<void()>)>;
    // post runs work on the arena's thread after the current event (closing a room from inside its game).
    RoomService(const Settings& settings, Scheduler& scheduler, BackendLink& backend, Post post);
    ~RoomService();
    RoomService(const RoomService&) = delete;
    RoomService& operator=(const RoomService&) = delete;

    // From the links.
    bool admit(const std::shared_ptr<Link>& link); // TCP accepted; false: over the connection limits
    void opened(Link& link);                       // WebSocket handshake done
    void received(Link& link, std::string_view text);
    void refused(Link& link, std::string_view why); // a frame the link could not take (binary, too big)
    void heard(Link& link);                         // a ping or any frame
    void closed(Link& link);
    // Once a second: handshake, login and idle limits.
    void sweep();
    // The arena stops: games in progress are settled as abandoned (waiting for the backend), links closed.
    void shutdown();

    // For the game tables.
    const Settings& settings() const { return settings_; }
    Scheduler& scheduler() { return scheduler_; }
    BackendLink& backend() { return backend_; }
    Session* sessionOf(std::int64_t user);
    GameTable* tableOf(const std::string& roomId);
    // "LEAVE_GAME": the player leaves the game and the room.
    void leaveGame(Session& session, const std::string& roomId) { leaveRoom(session, roomId); }
    // A chat message of the game server to every subscriber of the room.
    void tellRoom(Room& room, const std::string& text);
    // Settles a finished game with the backend, once, retrying until the backend has it.
    void settle(const std::string& gameId, const std::string& result, std::int64_t winner);
    // Closes the room now, telling its members why (empty reason: nothing is said).
    void closeRoom(const std::string& roomId, const std::string& reason); // after the current event
    void roomChanged(Room& room); // membership or game phase changed: closing timers
    std::string newGameId();

    // Counters for tests and the log.
    std::size_t sessionCount() const { return sessions_.size(); }
    std::size_t roomCount() const { return rooms_.size(); }
    std::size_t linkCount() const { return links_.size(); }
    std::size_t pendingSettlements() const { return settlements_.size(); }
    // Whether the user has a session whose link is up.
    bool linkUp(std::int64_t user) {
        Session* s = sessionOf(user);
        return s && s->link;
    }

private:
    using Request = protocol::rooms::Request;
    using Frame = protocol::rooms::ServiceFrame;

    void handle(Link& link, Request& request);
    void reply(Link& link, Frame frame); // numbered when the link has a session
    void connect(Link& link, const Request& request);
    void connected(const std::shared_ptr<Link>& link, const Request& request, const BackendAnswer& answer);
    void recover(Link& link, const Request& request);
    void create(Session& session, Link& link, const Request& request);
    void join(Session& session, Link& link, const Request& request, Room* room);
    void joinByProperties(Session& session, Link& link, const Request& request);
    void subscribe(Session& session, Link& link, const Request& request, bool on);
    void chat(Session& session, Link& link, const Request& request);
    void leaveRoom(Session& session, const std::string& roomId);
    void endSession(Session& session, const std::string& why);
    void dropLink(Session& session);
    bool allowed(Link& link);
    void strike(Link& link); // a refused frame; too many close the link
    Room* room(const std::string& id);
    void sendSettlement(const std::string& gameId);
    void closeRoomNow(const std::string& roomId, const std::string& reason);
    void send(Session& session, std::shared_ptr<const std::string> body);
    void relay(Room& room, const std::string& sender, const std::string& text);

    Settings settings_;
    Scheduler& scheduler_;
    BackendLink& backend_;
    Post post_;
    std::string instance_; // starts every game id
    std::uint64_t games_ = 0;
    std::unordered_map<Link*, std::shared_ptr<Link>> links_;
    std::unordered_map<std::string, int> perAddress_;
    std::unordered_map<std::string, std::unique_ptr<Session>> sessions_;
    std::unordered_map<std::int64_t, Session*> byUser_;
    std::unordered_map<std::string, std::unique_ptr<Room>> rooms_;
    std::vector<std::string> openStakeRooms_; // matchable rooms, oldest first
    struct Settlement {
        std::string result;
        std::int64_t winner = 0;
        int tries = 0;
        TimerId retry = 0;
    };
    std::unordered_map<std::string, Settlement> settlements_;
    TimerId sweepTimer_ = 0;
    bool stopping_ = false;
};

} // namespace talvine::arena
