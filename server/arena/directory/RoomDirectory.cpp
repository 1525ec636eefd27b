/*
 * Keeps nodes, rooms and seats in PostgreSQL, with the row locks of single statements deciding
 * between nodes that race. A node runs migrate(), then join(), then beat() regularly; addRoom()
 * needs the joined row, since a room refers to its host. Joiners lower seats_free through
 * takeSeat() or claimSeat(), while the host corrects it with updateRoom(). Liveness is nowhere
 * stored: it is worked out from heartbeat_at and deadAfter_ at each call. Deleting a node's row
 * takes its rooms along by cascade.
 */
#include "arena/directory/RoomDirectory.h"

#include <cctype>
#include <stdexcept>

namespace talvine::arena::directory {

namespace pg = server::pg;

namespace {

constexpr std::size_t kMaxNodeId = 32;

// Each node of the cluster applies what the database lacks, one at a time: the text runs as one transaction,
// which the advisory lock serializes until its commit.
constexpr const char* kSchema = R"sql(
SELECT pg_advisory_xact_lock(7420152);
CREATE SCHEMA IF NOT EXISTS arena;
CREATE TABLE IF NOT EXISTS arena.nodes (
    node_id      text PRIMARY KEY,
    role         text NOT NULL CHECK (role IN ('gateway', 'host')),
    address      text NOT NULL,
    rooms        integer NOT NULL DEFAULT 0 CHECK (rooms >= 0),
    started_at   bigint NOT NULL,
    heartbeat_at bigint NOT NULL
);
CREATE TABLE IF NOT EXISTS arena.rooms (
    room_id    text PRIMARY KEY,
    host       text NOT NULL REFERENCES arena.nodes ON DELETE CASCADE,
    room_type  smallint NOT NULL CHECK (room_type IN (1, 2)),
    fee        bigint NOT NULL CHECK (fee >= 0),
    seats      smallint NOT NULL CHECK (seats > 0),
    seats_free smallint NOT NULL CHECK (seats_free >= 0 AND seats_free <= seats),
    state      text NOT NULL CHECK (state IN ('waiting', 'playing', 'closing')),
    created_at bigint NOT NULL,
    waiting_rating integer,
    waiting_since  bigint
);
CREATE INDEX IF NOT EXISTS rooms_claimable ON arena.rooms (room_type, fee, created_at)
    WHERE state = 'waiting' AND seats_free > 0;
CREATE INDEX IF NOT EXISTS rooms_of_host ON arena.rooms (host);
CREATE TABLE IF NOT EXISTS arena.sessions (
    session_id text PRIMARY KEY,
    user_id    bigint NOT NULL,
    gateway    text NOT NULL,
    state      jsonb NOT NULL,
    acked      bigint NOT NULL DEFAULT 0,
    updated_at bigint NOT NULL
);
CREATE INDEX IF NOT EXISTS sessions_of_gateway ON arena.sessions (gateway);
CREATE TABLE IF NOT EXISTS arena.session_frames (
    session_id text NOT NULL REFERENCES arena.sessions ON DELETE CASCADE,
    seq        bigint NOT NULL,
    body       text NOT NULL,
    PRIMARY KEY (session_id, seq)
);
)sql";

// These words must stay the ones the CHECK on arena.rooms.state allows, or the writes fail; the
// claims also compare with 'waiting' literally.
std::string_view stateName(RoomState s) {
    switch (s) {
    case RoomState::Waiting:
        return "waiting";
    case RoomState::Playing:
        return "playing";
    case RoomState::Closing:
        return "closing";
    }
    // A value outside the enum ends as closing, a state no claim accepts.
    return "closing";
}

// Reads by position: node_id, role, address, rooms, heartbeat_at. Each SELECT that feeds it must
// keep that order.
Node readNode(const pg::Result::Row& r) {
    return Node{r.text(0), r.text(1) == "gateway" ? Role::Gateway : Role::Host, r.text(2),
                static_cast<int>(r.integer(3)), r.integer(4)};
}

} // namespace

bool validNodeId(std::string_view id) {
    if (id.empty() || id.size() > kMaxNodeId) return false;
    // The cast matters: isalnum is undefined for a negative char, which a byte above 127 may be.
    for (char c : id)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
    return true;
}

std::string_view roleName(Role role) {
    return role == Role::Gateway ? "gateway" : "host";
}

// Members are initialised in the order they are declared, so pool_, the last, reads url_ and
// nodeId_ after the move; the parameters are already emptied by then.
RoomDirectory::RoomDirectory(std::string url, std::string nodeId, std::size_t connections, Millis deadAfter)
    : url_(std::move(url)), nodeId_(std::move(nodeId)), deadAfter_(deadAfter),
      pool_(url_, connections, "talvine-arena " + nodeId_) {
    if (!validNodeId(nodeId_)) throw std::invalid_argument("a node id is 1 to 32 letters, digits, - or _");
    if (deadAfter_ <= 0) throw std::invalid_argument("the dead-node time must be positive");
}

// Running it again changes nothing, as each CREATE has IF NOT EXISTS. For the same reason a column
// added to a table's text in kSchema does not reach a database that already has the table; that
// takes an ALTER.
void RoomDirectory::migrate() {
    auto c = pool_.acquire();
    c->run(kSchema);
}

bool RoomDirectory::join(Role role, const std::string& address, Millis now) {
    auto c = pool_.acquire();
    c->run("BEGIN");
    try {
        // FOR UPDATE holds an existing row until the commit, so its heartbeat cannot change
        // between this check and the upsert.
        auto held = c->exec("SELECT heartbeat_at FROM arena.nodes WHERE node_id = $1 FOR UPDATE", {nodeId_});
        // The bounds match collectDead(): with deadAfter_ 15000 and now 100000, a heartbeat of
        // 85001 is alive and one of 85000 is dead.
        if (held.rows() == 1 && held.row(0).integer(0) > now - deadAfter_) {
            const auto age = (now - held.row(0).integer(0)) / 1000;
            throw std::runtime_error("the node id " + nodeId_ + " is held by a live node (its last heartbeat is " +
                                     std::to_string(age) + " s old): give each node its own id, or wait " +
                                     std::to_string(deadAfter_ / 1000) + " s after a node stopped");
        }
        // A node that comes back under its id starts afresh: whatever it held before is gone with its past.
        c->exec("DELETE FROM arena.rooms WHERE host = $1", {nodeId_});
        // The upsert changes an old row in place, so no cascade fires; that is why the rooms are
        // deleted by their own statement first.
        c->exec("INSERT INTO arena.nodes (node_id, role, address, rooms, started_at, heartbeat_at) "
                "VALUES ($1, $2, $3, 0, $4, $4) ON CONFLICT (node_id) DO UPDATE "
                "SET role = EXCLUDED.role, address = EXCLUDED.address, rooms = 0, started_at = EXCLUDED.started_at, "
                "heartbeat_at = EXCLUDED.heartbeat_at",
                {nodeId_, std::string(roleName(role)), address, now});
        c->run("COMMIT");
        // True only if a dead row was still there. After leave() or another node's collectDead()
        // there is none, and the answer is false.
        return held.rows() == 1;
    } catch (...) {
        // The held-id error above is thrown inside the transaction too, so it also passes here
        // before the connection is given up.
        c->rollbackQuietly();
        throw;
    }
}

bool RoomDirectory::beat(Millis now, int rooms) {
    auto c = pool_.acquire();
    // GREATEST keeps a clock that steps back from making the node look older. The update never
    // inserts, so a collected node gets no row back and false, and has to join() again.
    return c->exec("UPDATE arena.nodes SET heartbeat_at = GREATEST(heartbeat_at, $2), rooms = $3 "
                   "WHERE node_id = $1 RETURNING 1",
                   {nodeId_, now, rooms})
               .rows() == 1;
}

void RoomDirectory::leave() {
    auto c = pool_.acquire();
    // Rooms go by cascade, but arena.sessions has no foreign key to nodes, so a gateway's sessions
    // outlive its row and can still be taken over.
    c->exec("DELETE FROM arena.nodes WHERE node_id = $1", {nodeId_});
}

// The room counts are those of each host's last join() or beat(); addRoom() does not raise them,
// so calls between two beats can all get the same host. Ties go to the id that sorts first as
// text.
std::optional<Node> RoomDirectory::leastLoadedHost(Millis now) {
    auto c = pool_.acquire();
    auto r = c->exec("SELECT node_id, role, address, rooms, heartbeat_at FROM arena.nodes "
                     "WHERE role = 'host' AND heartbeat_at > $1 ORDER BY rooms, node_id LIMIT 1",
                     {now - deadAfter_});
    if (r.rows() == 0) return std::nullopt;
    return readNode(r.row(0));
}

// Finds dead nodes as well, until they are collected: the caller has to judge heartbeatAt itself.
std::optional<Node> RoomDirectory::node(const std::string& id) {
    auto c = pool_.acquire();
    auto r = c->exec("SELECT node_id, role, address, rooms, heartbeat_at FROM arena.nodes WHERE node_id = $1", {id});
    if (r.rows() == 0) return std::nullopt;
    return readNode(r.row(0));
}

std::vector<std::string> RoomDirectory::collectDead(Millis now) {
    auto c = pool_.acquire();
    // Deleting and returning in one statement is what gives each id to one caller: a second one
    // racing for the row finds it gone.
    auto r = c->exec("DELETE FROM arena.nodes WHERE heartbeat_at <= $1 RETURNING node_id", {now - deadAfter_});
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(r.rows()));
    for (int i = 0; i < r.rows(); ++i) out.push_back(r.row(i).text(0));
    return out;
}

// The one value for seats fills seats_free too, so a room starts with all its seats free. ON
// CONFLICT covers only a taken id; a node without a row in arena.nodes breaks the foreign key, and
// that throws.
bool RoomDirectory::addRoom(const std::string& roomId, int type, std::int64_t fee, int seats, Millis now) {
    auto c = pool_.acquire();
    return c->exec("INSERT INTO arena.rooms (room_id, host, room_type, fee, seats, seats_free, state, created_at) "
                   "VALUES ($1, $2, $3, $4, $5, $5, 'waiting', $6) ON CONFLICT (room_id) DO NOTHING RETURNING 1",
                   {roomId, nodeId_, type, fee, seats, now})
               .rows() == 1;
}

// Test and decrement are one statement. With one seat left, the first joiner makes it 0; the
// second waits for the row, finds seats_free > 0 no longer true and gets none. Unlike claimSeat(),
// it takes either room type and does not ask whether the host is alive.
std::optional<Seat> RoomDirectory::takeSeat(const std::string& roomId) {
    auto c = pool_.acquire();
    auto r = c->exec("UPDATE arena.rooms SET seats_free = seats_free - 1 "
                     "WHERE room_id = $1 AND seats_free > 0 AND state = 'waiting' RETURNING room_id, host",
                     {roomId});
    if (r.rows() == 0) return std::nullopt;
    return Seat{r.row(0).text(0), r.row(0).text(1)};
}

std::optional<Seat> RoomDirectory::claimSeat(std::int64_t fee, Millis now) {
    auto c = pool_.acquire();
    // The row lock decides: of joiners racing for one seat one takes it, and the others skip the locked row
    // for the next room instead of waiting on it.
    auto r = c->exec("UPDATE arena.rooms SET seats_free = seats_free - 1 "
                     "WHERE room_id = (SELECT r.room_id FROM arena.rooms r JOIN arena.nodes n ON n.node_id = r.host "
                     "                  WHERE r.room_type = 1 AND r.fee = $1 AND r.state = 'waiting' "
                     "                    AND r.seats_free > 0 AND n.heartbeat_at > $2 "
                     "                  ORDER BY r.created_at, r.room_id LIMIT 1 FOR UPDATE OF r SKIP LOCKED) "
                     "  AND seats_free > 0 "
                     "RETURNING room_id, host",
                     {fee, now - deadAfter_});
    // None can also mean that the only fitting room was locked by another claim at that moment,
    // since locked rows are skipped.
    if (r.rows() == 0) return std::nullopt;
    return Seat{r.row(0).text(0), r.row(0).text(1)};
}

// The band belongs to the member who waits, not to the joiner. With bandStart 100 and
// growthPerSecond 10, a member rated 1500 who has waited 5000 ms accepts a difference of 100 + 10
// * 5000 / 1000 = 150, so a joiner of 1640 fits; after 3000 ms the band is 130 and the same joiner
// does not.
std::optional<Seat> RoomDirectory::claimSeat(std::int64_t fee, int rating, Millis now, int bandStart,
                                             int growthPerSecond) {
    auto c = pool_.acquire();
    // GREATEST(0, ...) keeps the band from shrinking below bandStart when waiting_since lies ahead
    // of this node's clock. COALESCE gives a room without a rating the distance 0, so it ranks
    // with exact matches and the older room goes first.
    auto r = c->exec("UPDATE arena.rooms SET seats_free = seats_free - 1 "
                     "WHERE room_id = (SELECT r.room_id FROM arena.rooms r JOIN arena.nodes n ON n.node_id = r.host "
                     "                  WHERE r.room_type = 1 AND r.fee = $1 AND r.state = 'waiting' "
                     "                    AND r.seats_free > 0 AND n.heartbeat_at > $3 "
                     "                    AND (r.waiting_rating IS NULL OR abs(r.waiting_rating - $2) <= "
                     "                         $5 + $6 * GREATEST(0, $4 - r.waiting_since) / 1000) "
                     "                  ORDER BY abs(COALESCE(r.waiting_rating, $2) - $2), r.created_at, r.room_id "
                     "                  LIMIT 1 FOR UPDATE OF r SKIP LOCKED) "
                     "  AND seats_free > 0 "
                     "RETURNING room_id, host",
                     {fee, rating, now - deadAfter_, now, bandStart, growthPerSecond});
    if (r.rows() == 0) return std::nullopt;
    return Seat{r.row(0).text(0), r.row(0).text(1)};
}

// An absent rating is written as NULL, which the rated claimSeat() accepts at any distance. The
// host condition limits the write to this node's own rooms; for another's it quietly changes
// nothing.
void RoomDirectory::setWaiting(const std::string& roomId, std::optional<int> rating, Millis since) {
    auto c = pool_.acquire();
    c->exec("UPDATE arena.rooms SET waiting_rating = $2::integer, waiting_since = $3 WHERE room_id = $1 AND host = $4",
            {roomId, rating ? std::optional<std::string>(std::to_string(*rating)) : std::nullopt, since, nodeId_});
}

// There is no host condition as in setState(), because the node giving a seat back need not hold
// the room. An unknown room is no error.
void RoomDirectory::giveSeat(const std::string& roomId) {
    auto c = pool_.acquire();
    // Never past the room's seats, whatever a confused caller gives back.
    c->exec("UPDATE arena.rooms SET seats_free = LEAST(seats_free + 1, seats) WHERE room_id = $1", {roomId});
}

// Leaves seats_free alone: a room that is not 'waiting' is closed to both kinds of claim even with
// seats free, and setting it back to waiting opens it again.
void RoomDirectory::setState(const std::string& roomId, RoomState state) {
    auto c = pool_.acquire();
    c->exec("UPDATE arena.rooms SET state = $2 WHERE room_id = $1 AND host = $3",
            {roomId, std::string(stateName(state)), nodeId_});
}

// Sets the count outright, where the claims and giveSeat() move it by one. The clamp keeps it
// within the table's CHECK: for 4 seats, -1 is stored as 0 and 9 as 4, instead of the statement
// failing.
void RoomDirectory::updateRoom(const std::string& roomId, int seatsFree, RoomState state) {
    auto c = pool_.acquire();
    c->exec("UPDATE arena.rooms SET seats_free = LEAST(GREATEST($2, 0), seats), state = $3 "
            "WHERE room_id = $1 AND host = $4",
            {roomId, seatsFree, std::string(stateName(state)), nodeId_});
}

// Another host's room or an unknown id matches no row and is no error.
void RoomDirectory::removeRoom(const std::string& roomId) {
    auto c = pool_.acquire();
    c->exec("DELETE FROM arena.rooms WHERE room_id = $1 AND host = $2", {roomId, nodeId_});
}

// Looks at neither the state nor the host's heartbeat, so full and closing rooms are found, and a
// dead host's until its row is collected.
std::optional<std::string> RoomDirectory::hostOf(const std::string& roomId) {
    auto c = pool_.acquire();
    auto r = c->exec("SELECT host FROM arena.rooms WHERE room_id = $1", {roomId});
    if (r.rows() == 0) return std::nullopt;
    return r.row(0).text(0);
}

} // namespace talvine::arena::directory
