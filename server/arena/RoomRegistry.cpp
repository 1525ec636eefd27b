/*
 * Owns the rooms and carries each from creation through joining, matching and play to its removal.
 * Requests and the matching timer change a room's members or kept seat; changes of membership or
 * game phase go through roomChanged, which reports to the listing hook and decides anew when the
 * room closes. Closing from inside an event only marks the room and posts the removal, so
 * references held further up the stack stay valid until that event ends. A room holds its members
 * by user id and its subscribers by session id, and the session's own sets of rooms must be kept
 * in step with both.
 */
#include "arena/RoomRegistry.h"

#include <algorithm>
#include <map>

#include "arena/Answer.h"
#include "arena/GameTable.h"
#include "arena/RoomCodes.h"
#include "common/Crypto.h"
#include "protocol/messages/ServerMessage.h"

namespace talvine::arena {

namespace rooms = protocol::rooms;
namespace code = protocol::rooms::code;

namespace {
const std::string kGameServer = "GameServer";
const std::string kCreatorLeft = "The player who made this private table has left.";
const std::string kNobodyCame = "No one joined this private table in time.";
constexpr Millis kMatchEveryMs = 1000;
constexpr Millis kSeatKeptMs = 10'000; // for a player sent to another room, to leave theirs and join it
} // namespace

// With nodeId "n1" the game ids read "n1:<random>-1", "n1:<random>-2" and so on; the random part
// keeps a restarted process from repeating its earlier ids.
RoomRegistry::RoomRegistry(const Settings& settings, Scheduler& scheduler, BackendLink& backend,
                           SessionRegistry& sessions, Settlements& settlements, GameStarts& starts, Post post,
                           const std::string& nodeId)
    : settings_(settings), scheduler_(scheduler), backend_(backend), sessions_(sessions), settlements_(settlements),
      starts_(starts), post_(std::move(post)),
      instance_(nodeId.empty() ? "arena-" + server::crypto::randomHex(6) : nodeId + ":" + server::crypto::randomHex(6)),
      matchmaking_(settings) {}

// The timers' callbacks capture this, so none may outlive the registry.
RoomRegistry::~RoomRegistry() {
    scheduler_.cancel(matchTimer_);
    for (auto& [id, rm] : rooms_) {
        scheduler_.cancel(rm->closer);
        scheduler_.cancel(rm->keptUntil);
    }
    rooms_.clear(); // game tables cancel their timers
}

// The pointer is borrowed and ends with the room in closeRoomNow. Work that runs later keeps the
// id and looks the room up again.
Room* RoomRegistry::find(const std::string& id) {
    auto it = rooms_.find(id);
    return it == rooms_.end() ? nullptr : it->second.get();
}

GameTable* RoomRegistry::tableOf(const std::string& roomId) {
    Room* rm = find(roomId);
    return rm ? rm->game.get() : nullptr;
}

std::string RoomRegistry::newGameId() {
    return instance_ + "-" + std::to_string(++games_);
}

// ---------------------------------------------------------------- requests

void RoomRegistry::create(Session& s, Link& link, const Request& r) {
    auto fee = r.properties.find("FEE");
    auto type = r.properties.find("ROOM_TYPE");
    if (r.maxUsers != 2) return sessions_.reply(link, answer(r.id, code::BadRequest, "a room is for two players"));
    if (fee == r.properties.end() || fee->second < 0 || fee->second > settings_.maxFee || type == r.properties.end() ||
        (type->second != 1 && type->second != 2))
        return sessions_.reply(link,
                               answer(r.id, code::BadRequest, "a room needs FEE (0 or more) and ROOM_TYPE (1 or 2)"));
    // createdEmpty counts the rooms this session made that nobody has joined yet. It goes up below
    // and comes down at the first join, by whoever it is, or when the room closes unjoined.
    if (s.createdEmpty >= settings_.maxCreatedRooms ||
        rooms_.size() >= static_cast<std::size_t>(settings_.maxConnections))
        return sessions_.reply(link, answer(r.id, code::Limit, "too many rooms waiting for players"));
    auto room = std::make_unique<Room>();
    room->info.id = newRoomCode([this](const std::string& id) { return rooms_.count(id) > 0; });
    room->info.name = r.name;
    room->info.owner = r.owner;
    room->info.maxUsers = r.maxUsers;
    room->info.properties = r.properties;
    room->fee = fee->second;
    room->type = type->second;
    room->creatorSession = s.id;
    room->creator = s.user;
    room->createdAt = scheduler_.now();
    room->game = std::make_unique<GameTable>(*this, *room);
    ++s.createdEmpty;
    // Only type 1 enters the list that matching reads, so a type 2 room is reached by its id
    // alone.
    if (room->type == 1) openStakeRooms_.push_back(room->info.id);
    rooms::ServiceFrame f = answer(r.id, code::Ok);
    f.room = room->info;
    // Taken before the move, which leaves the unique_ptr null. The Room itself stays where it is
    // on the heap, so the game table's reference to it holds too.
    Room& ref = *room;
    rooms_.emplace(room->info.id, std::move(room));
    if (announce) {
        // The answer may run much later, when the session or its link is gone: it keeps the
        // session's id and an already written body, not references.
        announce(ref, [this, sessionId = s.id, body = shared(rooms::frameBody(f))] {
            if (Session* creator = sessions_.find(sessionId)) sessions_.send(*creator, body);
        });
    }
    // Comes after announce, so the directory's insert is queued ahead of the first update. It also
    // starts the timer that closes the room if nobody joins.
    roomChanged(ref);
    if (!announce) sessions_.reply(link, f);
    armMatching();
}

void RoomRegistry::join(Session& s, Link& link, const Request& r) {
    join(s, link, r, find(r.room));
}

void RoomRegistry::join(Session& s, Link& link, const Request& r, Room* rm) {
    if (!rm || rm->closing) return sessions_.reply(link, answer(r.id, code::NotFound, "no such room"));
    rooms::ServiceFrame f = answer(r.id, code::Ok);
    f.room = rm->info;
    // A member joining again gets Ok and changes nothing. This stands before the limits, which
    // would otherwise refuse a player already seated.
    if (rm->has(s.user)) return sessions_.reply(link, f);
    if (s.rooms.size() >= static_cast<std::size_t>(settings_.maxRoomsPerSession))
        return sessions_.reply(link, answer(r.id, code::Limit, "in too many rooms; leave one first"));
    if (rm->full(s.user) || rm->game->started()) {
        if (listed) listed(*rm); // a cluster's claim of a seat here was wrong: the directory is told again
        return sessions_.reply(link, answer(r.id, code::Full, "the room is full"));
    }
    rm->members.push_back(s.user);
    s.rooms.insert(rm->info.id);
    if (rm->members.size() == 1) rm->waitingSince = scheduler_.now();
    // A first member seated at 10,000 and a second at 14,000 report a wait of 4,000 ms.
    if (rm->members.size() == 2 && matched) matched(scheduler_.now() - rm->waitingSince);
    if (rm->keptFor == s.user) {
        // The matched player has come: the room they were sent from has nothing left to wait for.
        rm->keptFor = 0;
        scheduler_.cancel(rm->keptUntil);
        // Copied because leaveRoom erases from s.rooms. The room left empty this way then closes
        // at once under roomChanged's rules.
        const std::vector<std::string> others(s.rooms.begin(), s.rooms.end());
        for (const std::string& other : others)
            if (Room* from = find(other); from && from->movingTo == rm->info.id) leaveRoom(s, other);
    }
    // Clearing creatorSession makes the count drop once per room, and tells roomChanged that the
    // room has been joined: empty again, it is abandoned rather than new.
    if (!rm->creatorSession.empty()) {
        if (Session* creator = sessions_.find(rm->creatorSession)) --creator->createdEmpty;
        rm->creatorSession.clear();
    }
    roomChanged(*rm);
    sessions_.reply(link, f);
}

void RoomRegistry::joinByProperties(Session& s, Link& link, const Request& r) {
    const std::vector<WaitingPlayer> waiting = waitingPlayers(&r.properties, s.user);
    // The asker stands in as a waiting player without a room, waiting since now. The result is an
    // index into waiting, negative when nobody fits.
    const int best =
        matchmaking_.closest(waiting, WaitingPlayer{"", s.user, s.rating, scheduler_.now()}, scheduler_.now());
    if (best < 0)
        return sessions_.reply(link, answer(r.id, code::NotFound, "no room with those properties has a free place"));
    join(s, link, r, find(waiting[static_cast<std::size_t>(best)].room));
}

// ---------------------------------------------------------------- matchmaking

bool RoomRegistry::waitingAlone(const Room& rm) {
    if (rm.members.size() != 1 || rm.full()) return false;
    // On its way to a seat kept for it elsewhere: not to be matched again meanwhile.
    const Room* target = rm.movingTo.empty() ? nullptr : find(rm.movingTo);
    // movingTo is not reset when the kept seat lapses, so the target decides: once its keptFor is
    // zero, or the target is gone, this player can be matched again.
    return !(target && target->keptFor == rm.members.front());
}

std::vector<WaitingPlayer> RoomRegistry::waitingPlayers(const rooms::Properties* like, std::int64_t except) {
    std::vector<WaitingPlayer> out;
    // keep is the write position of an in-place compaction: from A, B, C with B's game started, A
    // and C move together in their old order and the tail is erased after the loop.
    auto keep = openStakeRooms_.begin();
    for (auto it = openStakeRooms_.begin(); it != openStakeRooms_.end(); ++it) {
        Room* rm = find(*it);
        if (!rm || rm->closing || rm->game->started()) continue; // no longer matchable: dropped from the list
        *keep++ = *it;
        // Skipped but still listed: a room that is full now may hold a single waiting player again
        // later.
        if (!waitingAlone(*rm) || rm->has(except)) continue;
        bool match = true;
        if (like)
            for (const auto& [k, v] : *like) {
                // Each property asked for must be there with the same value; the room may have
                // others besides.
                auto p = rm->info.properties.find(k);
                if (p == rm->info.properties.end() || p->second != v) match = false;
            }
        if (!match) continue;
        const Session* member = sessions_.ofUser(rm->members.front());
        out.push_back(
            {rm->info.id, rm->members.front(), member ? member->rating : Session::DefaultRating, rm->waitingSince});
    }
    openStakeRooms_.erase(keep, openStakeRooms_.end());
    return out;
}

void RoomRegistry::armMatching() {
    // At most one timer is pending, and it stops by itself below two open rooms; the next create
    // starts it again.
    if (matchTimer_ != 0 || openStakeRooms_.size() < 2) return;
    matchTimer_ = scheduler_.after(kMatchEveryMs, [this] {
        // Zeroed first, or armMatching would take the fired timer for a pending one and the passes
        // would end. matchWaiting prunes the list before its size is tested again.
        matchTimer_ = 0;
        matchWaiting();
        armMatching();
    });
}

void RoomRegistry::matchWaiting() {
    // Only players at the same stake (the same properties) meet.
    std::map<rooms::Properties, std::vector<WaitingPlayer>> byStake;
    for (WaitingPlayer& w : waitingPlayers(nullptr, 0)) {
        const Room* rm = find(w.room);
        byStake[rm->info.properties].push_back(std::move(w));
    }
    for (const auto& [properties, waiting] : byStake)
        for (const auto& [i, j] : matchmaking_.pairs(waiting, scheduler_.now())) {
            // The one who has waited longer stays; the other comes to them.
            const bool firstStays = waiting[i].since <= waiting[j].since;
            Room* stays = find(waiting[firstStays ? i : j].room);
            Room* moves = find(waiting[firstStays ? j : i].room);
            if (stays && moves) bringTogether(*stays, *moves);
        }
}

void RoomRegistry::bringTogether(Room& stays, Room& moves) {
    const std::int64_t mover = moves.members.front();
    Session* session = sessions_.ofUser(mover);
    // Without a session to tell, neither room is touched and both remain matchable.
    if (!session) return;
    // The two marks work as a pair: join compares them to know which old room the arriving player
    // must be taken out of.
    stays.keptFor = mover;
    moves.movingTo = stays.info.id;
    const std::string id = stays.info.id;
    // Captures the id, since the room may close within these ten seconds. Matched at 50,000, the
    // seat is free again at 60,000.
    stays.keptUntil = scheduler_.after(kSeatKeptMs, [this, id] {
        if (Room* rm = find(id)) {
            rm->keptUntil = 0;
            rm->keptFor = 0; // they did not come: both wait on, and may be matched again
        }
    });
    const std::string text = protocol::messages::write(protocol::messages::MatchFound{id});
    sessions_.send(*session, shared(rooms::eventBody(rooms::event::Chat, moves.info.id, kGameServer, text)));
}

void RoomRegistry::subscribe(Session& s, Link& link, const Request& r, bool on) {
    Room* rm = find(r.room);
    if (!rm) return sessions_.reply(link, answer(r.id, code::NotFound, "no such room"));
    if (!rm->has(s.user)) return sessions_.reply(link, answer(r.id, code::BadRequest, "join the room first"));
    if (on) {
        // A subscription is written on both sides, the room's for sending and the session's for
        // clearing up; change one only with the other.
        rm->subscribers.insert(s.id);
        s.subscribed.insert(rm->info.id);
    } else {
        rm->subscribers.erase(s.id);
        s.subscribed.erase(rm->info.id);
    }
    rooms::ServiceFrame f = answer(r.id, code::Ok);
    f.room = rm->info;
    sessions_.reply(link, f);
}

void RoomRegistry::leave(Session& s, Link& link, const Request& r) {
    Room* rm = find(r.room);
    // The status and the room's info are read before leaveRoom, which erases the very entry that
    // the status depends on.
    rooms::ServiceFrame f = answer(r.id, rm && s.rooms.count(r.room) ? code::Ok : code::NotFound);
    if (rm) f.room = rm->info;
    leaveRoom(s, r.room);
    sessions_.reply(link, f);
}

// ---------------------------------------------------------------- chat

void RoomRegistry::relay(Room& rm, const std::string& sender, const std::string& text) {
    toSubscribers(rm, shared(rooms::eventBody(rooms::event::Chat, rm.info.id, sender, text)));
}

void RoomRegistry::relayQuoted(Room& rm, const std::string& sender, std::string_view quotedText) {
    toSubscribers(rm, shared(rooms::chatBody(rm.info.id, sender, quotedText)));
}

void RoomRegistry::toSubscribers(Room& rm, const std::shared_ptr<const std::string>& body) {
    // Written once, the same bytes for every subscriber (each numbers it for itself).
    for (const std::string& id : rm.subscribers)
        if (Session* s = sessions_.find(id)) sessions_.send(*s, body);
}

void RoomRegistry::tellRoom(Room& rm, const std::string& text) {
    relay(rm, kGameServer, text);
}

// ---------------------------------------------------------------- membership and closing

void RoomRegistry::leaveRoom(Session& s, const std::string& roomId) {
    Room* rm = find(roomId);
    // The session's side is cleared even if the room is already gone. roomId must not refer to a
    // string inside these sets, as it is used again after the first erase.
    s.rooms.erase(roomId);
    s.subscribed.erase(roomId);
    if (!rm || !rm->has(s.user)) return;
    rm->subscribers.erase(s.id);
    rm->members.erase(std::find(rm->members.begin(), rm->members.end(), s.user));
    if (s.user == rm->creator) rm->creatorGone = true;
    // The game hears of it after the member is removed and before roomChanged, whose closing rules
    // depend on the game's phase.
    rm->game->left(s.user);
    // The wait starts afresh for whoever remains: seated at 0 and left alone at 30,000, they count
    // as waiting since 30,000.
    if (rm->members.size() == 1 && !rm->game->started()) rm->waitingSince = scheduler_.now();
    roomChanged(*rm);
}

void RoomRegistry::sessionEnded(Session& s) {
    // A copy, because each leaveRoom erases from the set being walked.
    const std::vector<std::string> joined(s.rooms.begin(), s.rooms.end());
    for (const auto& id : joined) leaveRoom(s, id);
    // Rooms it created and never joined: nobody will come to host them.
    std::vector<Room*> created;
    for (auto& [id, rm] : rooms_) {
        if (rm->keptFor == s.user) { // they will not come: the seat is free for another at once
            rm->keptFor = 0;
            scheduler_.cancel(rm->keptUntil);
        }
        if (rm->creatorSession == s.id) {
            rm->creatorSession.clear();
            rm->creatorGone = true;
            created.push_back(rm.get());
        }
    }
    // Run after the walk over rooms_, with creatorSession already cleared, so these unjoined rooms
    // count as abandoned and close without the empty-room wait.
    for (Room* rm : created) roomChanged(*rm);
}

void RoomRegistry::roomChanged(Room& rm) {
    if (rm.closing) return;
    if (listed) listed(rm);
    // Each change drops the old deadline and the rules below set a new one, counted in full from
    // now.
    scheduler_.cancel(rm.closer);
    const std::string id = rm.info.id;
    // Negative means no deadline, zero means close after the current event, and a positive value
    // is a delay in milliseconds. The first rule that fits wins.
    Millis after = -1;
    std::string reason;
    if (rm.type == 2 && rm.creatorGone && !rm.game->started()) {
        // A private table is its creator's invitation: without them no game can come of it.
        after = 0;
        reason = kCreatorLeft;
    } else if (rm.members.empty()) {
        // Before a game, a room everyone has left (or whose creator is gone before joining it) has nobody
        // waiting in it: matching must not seat a player alone there. Only a room just created, whose
        // creator is still to join, waits.
        const bool abandoned = rm.creatorSession.empty(); // joined once, or its creator is gone
        // With emptyRoomSeconds at 30, a room its creator has yet to join gets 30,000 ms, and so
        // does a game in play that everyone has left; a finished or abandoned one gets 0.
        after =
            rm.game->finished() || (abandoned && !rm.game->started()) ? 0 : Millis{settings_.emptyRoomSeconds} * 1000;
    } else if (rm.game->finished())
        after = Millis{settings_.finishedRoomSeconds} * 1000;
    else if (rm.type == 2 && rm.members.size() == 1 && !rm.game->started()) {
        after = Millis{settings_.privateWaitSeconds} * 1000;
        reason = kNobodyCame;
    }
    // A stake table with a player waiting, or an unfinished game with members present, fits no
    // rule and stays open without a timer.
    if (after < 0) return;
    if (after == 0) return closeRoom(id, reason);
    rm.closer = scheduler_.after(after, [this, id, reason] {
        // This timer has fired, so its id is forgotten before closeRoomNow cancels what is still
        // pending.
        if (Room* r = find(id)) r->closer = 0;
        closeRoomNow(id, reason);
    });
}

void RoomRegistry::closeRoom(const std::string& roomId, const std::string& reason) {
    // The mark works at once: join answers NotFound, matching drops the room and roomChanged
    // ignores it, while the Room itself lives until the posted call.
    if (Room* rm = find(roomId)) rm->closing = true;
    post_([this, roomId, reason] { closeRoomNow(roomId, reason); });
}

void RoomRegistry::closeRoomNow(const std::string& roomId, const std::string& reason) {
    auto it = rooms_.find(roomId);
    // Closing may be asked for twice, by a timer and by an event; the later call finds nothing and
    // ends here.
    if (it == rooms_.end()) return;
    Room& rm = *it->second;
    if (rm.game->running()) rm.game->abandon();
    const auto body = shared(rooms::eventBody(rooms::event::RoomClosed, roomId, "", reason));
    // Only the sessions' sets are cleaned, as the member list goes with the room. Going through
    // leaveRoom would run the game's and the timer's rules on a room about to vanish.
    for (std::int64_t user : rm.members)
        if (Session* s = sessions_.ofUser(user)) {
            s->rooms.erase(roomId);
            s->subscribed.erase(roomId);
            if (!reason.empty()) sessions_.send(*s, body);
        }
    // Still set only if nobody ever joined and the creator's session has not ended: their
    // allowance for unjoined rooms is given back.
    if (!rm.creatorSession.empty())
        if (Session* creator = sessions_.find(rm.creatorSession)) --creator->createdEmpty;
    scheduler_.cancel(rm.closer);
    scheduler_.cancel(rm.keptUntil);
    if (unlisted) unlisted(roomId);
    // Destroys the room with its game table; rm and it are invalid from here on.
    rooms_.erase(it);
}

void RoomRegistry::abandonAll() {
    // Rooms stay in the map. As closeRoom defers the erasing, a table may ask to be closed during
    // this loop without changing rooms_ under it.
    for (auto& [id, rm] : rooms_) rm->game->abandon();
}

RoomRegistry::States RoomRegistry::states() const {
    States out;
    // Each room falls into exactly one group, so the three add up to count(); a room marked
    // closing is counted until it is erased.
    for (const auto& [id, room] : rooms_) {
        if (!room->game || !room->game->started())
            ++out.waiting;
        else if (room->game->finished())
            ++out.finished;
        else
            ++out.playing;
    }
    return out;
}

} // namespace talvine::arena
