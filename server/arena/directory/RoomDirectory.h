#pragma once
// The cluster's directory in PostgreSQL (docs/scale.md): which nodes live (a heartbeat every few seconds, dead
// past deadAfter), which host holds each room, and the seats of the rooms, taken only by one-statement claims
// under the row lock so the last seat is never given twice, whichever gateway asks. Room ids are the primary
// key: unique across hosts.
//
// Every call is one statement or one short transaction and blocks for its round trip: call it from a worker,
// not from an event loop. Errors are thrown (server::pg::Error, server::pg::Unreachable): the caller answers
// "try again" and the directory is left as the database last committed it. Times are the caller's wall clock
// in milliseconds (every node runs NTP), so tests run them on a hand-advanced clock.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Postgres.h"
#include "common/ServerClock.h"

namespace talvine::arena::directory {

using server::Millis;

enum class Role { Gateway, Host };
std::string_view roleName(Role role);
// A node id: 1 to 32 of A-Z a-z 0-9 - _ (it starts the game and session ids the node makes).
bool validNodeId(std::string_view id);

struct Node {
    std::string id;
    Role role = Role::Host;
    std::string address; // HOST:PORT of its internal listener
    int rooms = 0;
    Millis heartbeatAt = 0;
};

enum class RoomState { Waiting, Playing, Closing };

struct Seat {
    std::string roomId;
    std::string host; // the node to join it on
};

class RoomDirectory {
public:
    static constexpr Millis kDefaultDeadAfter = 15'000;
    // url: postgresql://...; nodeId: this node's (--node-id), 1 to 32 of A-Z a-z 0-9 - _ (it starts the game
    // and session ids the node makes); throws std::invalid_argument otherwise. Opens connections on demand.
    RoomDirectory(std::string url, std::string nodeId, std::size_t connections = 2,
                  Millis deadAfter = kDefaultDeadAfter);

    const std::string& nodeId() const { return nodeId_; }
    Millis deadAfter() const { return deadAfter_; }
    // Creates the schema the database does not have yet (one node at a time).
    void migrate();

    // This node joins. A restarted node takes its row back once the row's heartbeat is dead (the rooms it
    // held are gone with its past) and is told so (true: its earlier life's games are to be ended); while
    // the row is alive another node holds the id, and this throws std::runtime_error saying so.
    bool join(Role role, const std::string& address, Millis now);
    // The heartbeat, with a host's room count; false when this node's row is gone (others found it dead):
    // it must stop acting for the cluster.
    bool beat(Millis now, int rooms = 0);
    // The node leaves at its end: its row and its rooms go.
    void leave();
    // The live host with the fewest rooms (the oldest id of equals); none when no host lives.
    std::optional<Node> leastLoadedHost(Millis now);
    std::optional<Node> node(const std::string& id);
    // Deletes the nodes dead at now, with their rooms; their ids (each is returned to one caller only).
    std::vector<std::string> collectDead(Millis now);

    // A host's new room; false when the id is taken (draw another). type: 1 stake table, 2 private.
    bool addRoom(const std::string& roomId, int type, std::int64_t fee, int seats, Millis now);
    // Join by id: the room's host, its seat taken; none when there is no such room, it is full or not waiting.
    std::optional<Seat> takeSeat(const std::string& roomId);
    // Join by properties: the oldest waiting stake room at the fee with a free seat on a live host, its seat
    // taken; none when there is none.
    std::optional<Seat> claimSeat(std::int64_t fee, Millis now);
    // The same among rooms whose one member waits with a rating (setWaiting): the closest rating within the
    // band of the one who waits (bandStart wide when they began, widening by growthPerSecond a second, as
    // arena/Matchmaking.h has it), the oldest room of equals; rooms without a rating are taken as close.
    std::optional<Seat> claimSeat(std::int64_t fee, int rating, Millis now, int bandStart, int growthPerSecond);
    // A host's word on who waits alone in the room: their rating and since when; none: nobody waits alone.
    void setWaiting(const std::string& roomId, std::optional<int> rating, Millis since);
    // A seat taken and not used (the host refused the join), or a member gone.
    void giveSeat(const std::string& roomId);
    void setState(const std::string& roomId, RoomState state);
    // The host's own word on its room: the seats it would still give and its state (the host's count of
    // members is the final word over every claim).
    void updateRoom(const std::string& roomId, int seatsFree, RoomState state);
    void removeRoom(const std::string& roomId);
    // The host that holds the room, if any.
    std::optional<std::string> hostOf(const std::string& roomId);

private:
    std::string url_;
    std::string nodeId_;
    Millis deadAfter_;
    server::pg::Pool pool_;
};

} // namespace talvine::arena::directory
