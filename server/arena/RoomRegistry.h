#pragma once
// The rooms: created with their properties, joined by id or matched by properties (stake tables: the
// waiting player closest in rating within the band of arena/Matchmaking.h), subscribed to for their chat,
// left, and closed on their timers or at once when nobody can come; the game table of each, which it hosts;
// a room's chat lines to its subscribers. Players already waiting alone at the same stake are matched again
// once a second, as their bands widen: the one who came later is sent "MATCH_FOUND" with the other's room,
// where a seat is kept for them for a few seconds.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "arena/BackendLink.h"
#include "arena/GameStarts.h"
#include "arena/Matchmaking.h"
#include "arena/Room.h"
#include "arena/Scheduler.h"
#include "arena/SessionRegistry.h"
#include "arena/Settings.h"
#include "arena/Settlements.h"
#include "protocol/rooms/RoomFrames.h"

namespace talvine::arena {

class GameTable;

class RoomRegistry {
public:
    using Post = std::function<void(std::function<void()>)>;
    // post runs work on the arena's thread after the current event (closing a room from inside its game).
    // nodeId: a cluster node's id, which then starts every game id ("<node id>:"), so the backend can end
    // the games of a node found dead.
    RoomRegistry(const Settings& settings, Scheduler& scheduler, BackendLink& backend, SessionRegistry& sessions,
                 Settlements& settlements, GameStarts& starts, Post post, const std::string& nodeId = {});
    ~RoomRegistry();
    RoomRegistry(const RoomRegistry&) = delete;
    RoomRegistry& operator=(const RoomRegistry&) = delete;

    // A session's room requests; each replies on the link.
    using Request = protocol::rooms::Request;
    void create(Session& session, Link& link, const Request& request);
    void join(Session& session, Link& link, const Request& request);
    void joinByProperties(Session& session, Link& link, const Request& request);
    void subscribe(Session& session, Link& link, const Request& request, bool on);
    void leave(Session& session, Link& link, const Request& request);

    Room* find(const std::string& id);
    // A chat line to every subscriber of the room, written once for all.
    void relay(Room& room, const std::string& sender, const std::string& text);
    // The same with the line's text as the request carried it, a JSON string (not escaped again).
    void relayQuoted(Room& room, const std::string& sender, std::string_view quotedText);
    // The session ends: it leaves its rooms, and the rooms it created and never joined lose their creator.
    void sessionEnded(Session& session);
    // The arena stops: every game in progress ends as abandoned.
    void abandonAll();
    std::size_t count() const { return rooms_.size(); }
    // Rooms whose game has not started (players gathering), is being played (from the stakes on), is over.
    struct States {
        std::size_t waiting = 0, playing = 0, finished = 0;
    };
    States states() const;

    // For the game tables.
    const Settings& settings() const { return settings_; }
    Scheduler& scheduler() { return scheduler_; }
    BackendLink& backend() { return backend_; }
    SessionRegistry& sessions() { return sessions_; }
    Settlements& settlements() { return settlements_; }
    GameStarts& starts() { return starts_; }
    GameTable* tableOf(const std::string& roomId);
    // The session's user is no longer in the room (also "LEAVE_GAME").
    void leaveRoom(Session& session, const std::string& roomId);
    // A message of the game server to every subscriber of the room.
    void tellRoom(Room& room, const std::string& text);
    // Closes the room after the current event, telling its members why (empty reason: nothing is said).
    void closeRoom(const std::string& roomId, const std::string& reason);
    // Membership or game phase changed: the room's closing timer.
    void roomChanged(Room& room);
    std::string newGameId();
    // A cluster host's listing of its rooms in the directory: a room made or changed (members, game phase),
    // and a room gone.
    std::function<void(const Room& room)> listed;
    // A room made is announced to its creator only once it is listed (others may look for it at once):
    // announced runs answer then.
    std::function<void(const Room& room, std::function<void()> answer)> announce;
    std::function<void(const std::string& roomId)> unlisted;
    // Told how long a room's one member waited alone when a second one joins it (the metrics page).
    std::function<void(Millis waited)> matched;

private:
    void join(Session& session, Link& link, const Request& request, Room* room);
    void toSubscribers(Room& room, const std::shared_ptr<const std::string>& body);
    void closeRoomNow(const std::string& roomId, const std::string& reason);
    // Matchmaking: the players waiting alone in matchable rooms (the list pruned of rooms no longer so), the
    // once-a-second pass over them while two or more rooms are open, and one pair brought together.
    std::vector<WaitingPlayer> waitingPlayers(const protocol::rooms::Properties* like, std::int64_t except);
    bool waitingAlone(const Room& room);
    void armMatching();
    void matchWaiting();
    void bringTogether(Room& stays, Room& moves);

    const Settings& settings_;
    Scheduler& scheduler_;
    BackendLink& backend_;
    SessionRegistry& sessions_;
    Settlements& settlements_;
    GameStarts& starts_;
    Post post_;
    std::string instance_; // starts every game id
    std::uint64_t games_ = 0;
    std::unordered_map<std::string, std::unique_ptr<Room>> rooms_;
    std::vector<std::string> openStakeRooms_; // matchable rooms, oldest first
    Matchmaking matchmaking_;
    TimerId matchTimer_ = 0;
};

} // namespace talvine::arena
