/*
 * Runs rooms for users whose sessions outlive their network links. A text enters at received(),
 * pays for itself from the link's token bucket, is decoded, and is dispatched by handle();
 * connect() and recover() tie a link to a session, and the other operations need one. Replies and
 * events pass through the session's unacknowledged frames, so a lost link only starts an expiry
 * timer. Changes to a room's membership end in roomChanged(), which decides when the room closes.
 * Removing a room or an overloaded session is posted, because callers may still be using it. Game
 * results wait in settlements_ until the backend answers.
 */
#include "arena/RoomService.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "arena/GameTable.h"
#include "arena/RoomCodes.h"
#include "common/Crypto.h"
#include "protocol/InternalApi.h"
#include "protocol/messages/GameMessages.h"
#include "protocol/messages/MessageTags.h"
#include "protocol/messages/ServerMessage.h"
#include "protocol/rooms/JsonText.h"

namespace talvine::arena {

namespace rooms = protocol::rooms;
namespace code = protocol::rooms::code;
namespace tags = protocol::messages::tags;

namespace {

// strike() increments first and compares with >, so counting from 0 it is the 21st strike that
// closes the link.
constexpr int kMaxStrikes = 20;
// No user can have this sender name, since userName() accepts digits only.
const std::string kGameServer = "GameServer";
const std::string kCreatorLeft = "The player who made this private table has left.";

// re is the id of the request being answered; callers pass 0 when the text was turned away before
// it had a usable id.
rooms::ServiceFrame answer(std::uint64_t re, std::uint8_t c, std::string error = {}) {
    rooms::ServiceFrame f;
    f.re = re;
    f.code = c;
    f.error = std::move(error);
    return f;
}

std::shared_ptr<const std::string> shared(std::string body) {
    return std::make_shared<const std::string>(std::move(body));
}

// What the service reads of a chat text before anything else, as protocol::messages::ServerMessage
// reads it but without building one (every chat line passes here): whether it is a message of the game
// (a JSON object whose "TAG" has a text), its tag when that is a string (any other tag names no message a
// player sends), and the text of "player_id".
struct ChatText {
    bool message = false;
    std::string tag;
    std::string playerId;
};

// Gives numbers and booleans a text as well, so a player_id sent as 42 compares equal to the user
// name "42". Null, objects and arrays give an empty text, which matches no user.
std::string scalarText(const rooms::jsontext::Value& v) {
    using rooms::jsontext::Kind;
    switch (v.kind) {
    case Kind::String:
        return rooms::jsontext::decoded(v.raw);
    case Kind::Unsigned:
        return std::to_string(v.u);
    case Kind::Integer:
        return std::to_string(v.i);
    case Kind::Float:
        return nlohmann::json::parse(v.raw).dump();
    case Kind::Boolean:
        return std::string(v.raw);
    default:
        return {};
    }
}

ChatText readChatText(std::string_view text) {
    using rooms::jsontext::Kind;
    rooms::jsontext::ObjectReader reader(text);
    std::string_view key;
    rooms::jsontext::Value v, tag, player;
    bool hasTag = false;
    while (reader.next(key, v)) { // the last of repeated keys counts
        if (key == "TAG") {
            tag = v;
            hasTag = true;
        } else if (key == "player_id") {
            player = v;
        }
    }
    ChatText out;
    // ok() can only be judged once the reader has run to its end: a text with a good TAG but
    // broken JSON after it is still not a message.
    if (!reader.ok() || !hasTag || tag.kind == Kind::Null || tag.kind == Kind::Object || tag.kind == Kind::Array)
        return out;
    out.message = true;
    if (tag.kind == Kind::String) out.tag = rooms::jsontext::decoded(tag.raw);
    out.playerId = scalarText(player);
    return out;
}

// The 18-digit limit keeps std::stoll in connected() within 64 bits. Refusing a leading zero
// leaves one spelling per id, so the name can be compared with std::to_string of the backend's id:
// "42" passes, "042" and "0" do not.
bool userName(const std::string& text) {
    return !text.empty() && text.size() <= 18 && text[0] != '0' &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

RoomService::RoomService(const Settings& settings, Scheduler& scheduler, BackendLink& backend, Post post)
    : settings_(settings), scheduler_(scheduler), backend_(backend), post_(std::move(post)),
      instance_("arena-" + server::crypto::randomHex(6)) {
    sweepTimer_ = scheduler_.after(1000, [this] { sweep(); });
}

RoomService::~RoomService() {
    rooms_.clear(); // game tables cancel their timers
    for (auto& [id, s] : settlements_) scheduler_.cancel(s.retry);
    scheduler_.cancel(sweepTimer_);
}

// ---------------------------------------------------------------- links

bool RoomService::admit(const std::shared_ptr<Link>& link) {
    // Refusals come before anything is counted or stored, so a link that was not admitted has
    // nothing for closed() to undo.
    if (stopping_ || links_.size() >= static_cast<std::size_t>(settings_.maxConnections)) return false;
    int& count = perAddress_[link->address()];
    if (count >= settings_.maxConnectionsPerAddress) return false;
    ++count;
    link->openedAt = link->lastHeard = link->tokensAt = scheduler_.now();
    // A new link starts with a full bucket and may send its whole burst at once.
    link->tokens = settings_.messageBurst;
    // Keyed by address so that methods given only a Link& can get back the owning pointer;
    // connect() and recover() use at() and so require an admitted link.
    links_.emplace(link.get(), link);
    return true;
}

void RoomService::opened(Link& link) {
    link.open = true;
    // Starting the clock again gives the client a full handshake period to send its connect,
    // however long the WebSocket handshake took.
    link.openedAt = link.lastHeard = scheduler_.now();
}

void RoomService::heard(Link& link) {
    link.lastHeard = scheduler_.now();
}

void RoomService::closed(Link& link) {
    auto it = links_.find(&link);
    // A second call for the same link stops here, so the address count is reduced once per
    // admitted link.
    if (it == links_.end()) return;
    // The map may hold the last reference; this one keeps the link alive for the rest of the
    // method.
    std::shared_ptr<Link> keep = it->second;
    links_.erase(it);
    if (auto a = perAddress_.find(link.address()); a != perAddress_.end() && --a->second <= 0) perAddress_.erase(a);
    if (Session* s = link.session) {
        link.session = nullptr;
        // The session is dropped only if it still uses this link.
        if (s->link.get() == &link) dropLink(*s);
    }
}

// The session keeps its rooms and unacknowledged frames while it waits for recover(). Its timer
// looks it up by id, because it may have ended by other means before the timer fires.
void RoomService::dropLink(Session& session) {
    session.link.reset();
    session.droppedAt = scheduler_.now();
    scheduler_.cancel(session.expiry);
    if (stopping_) return;
    const std::string id = session.id;
    session.expiry = scheduler_.after(Millis{settings_.recoverySeconds} * 1000, [this, id] {
        auto it = sessions_.find(id);
        if (it == sessions_.end()) return;
        // The timer has just fired, so its id is forgotten before endSession() cancels whatever is
        // stored here.
        it->second->expiry = 0;
        spdlog::info("session of user {} ended: the link was not back in time", it->second->user);
        endSession(*it->second, "");
    });
}

// A token bucket, refilled from the time passed since the last call and capped at the burst size.
// At 10 messages per second, a gap of 250 ms adds 2.5 tokens; a message costs one, and fractions
// carry over.
bool RoomService::allowed(Link& link) {
    const Millis now = scheduler_.now();
    link.tokens = std::min(settings_.messageBurst, link.tokens + static_cast<double>(now - link.tokensAt) *
                                                                     settings_.messagesPerSecond / 1000.0);
    link.tokensAt = now;
    if (link.tokens < 1) return false;
    link.tokens -= 1;
    return true;
}

void RoomService::strike(Link& link) {
    if (++link.strikes > kMaxStrikes) link.close("too many refused requests");
}

void RoomService::refused(Link& link, std::string_view why) {
    reply(link, answer(0, code::BadRequest, std::string(why)));
    strike(link);
}

void RoomService::received(Link& link, std::string_view text) {
    heard(link);
    if (link.closing) return;
    // Checked before decoding, so malformed texts use up the allowance as well.
    if (!allowed(link)) {
        reply(link, answer(0, code::Limit, "too many requests; slow down"));
        strike(link);
        return;
    }
    std::string why;
    auto request = rooms::decodeRequest(text, why);
    if (!request) {
        refused(link, why);
        return;
    }
    handle(link, *request);
}

void RoomService::reply(Link& link, Frame frame) {
    // With a session the frame is pushed there and can be sent again after a recovery; without one
    // it goes straight to the link and is lost if the link is.
    if (Session* s = link.session) return send(*s, shared(rooms::frameBody(frame)));
    link.send(0, rooms::frameBody(frame));
}

void RoomService::send(Session& session, std::shared_ptr<const std::string> body) {
    session.push(std::move(body));
    if (session.unacked.size() > settings_.maxUnackedFrames) {
        // A client that never acknowledges (or a link down too long) cannot be served exactly once.
        const std::string id = session.id;
        // Posted rather than done here: relay() calls this while iterating over a room's
        // subscribers, and endSession() would erase from that set. The session is looked up and
        // measured again because it may have ended or caught up by then.
        post_([this, id] {
            auto it = sessions_.find(id);
            if (it != sessions_.end() && it->second->unacked.size() > settings_.maxUnackedFrames)
                endSession(*it->second, "too many frames not acknowledged");
        });
    }
}

void RoomService::sweep() {
    const Millis now = scheduler_.now();
    const Millis handshake = Millis{settings_.handshakeSeconds} * 1000;
    const Millis idle = Millis{settings_.idleSeconds} * 1000;
    // Works on a copy, since a close that leads to closed() erases from links_. The shared
    // pointers also keep the links alive through the loop.
    std::vector<std::shared_ptr<Link>> all;
    all.reserve(links_.size());
    for (auto& [p, l] : links_) all.push_back(l);
    for (auto& l : all) {
        if (l->closing) {
            // A closing link gets both periods to finish by itself before it is cut off: with 10
            // and 60 seconds, that is 70 seconds since it was last heard.
            if (now - l->lastHeard >= handshake + idle) l->abort();
            continue;
        }
        if (!l->open && now - l->openedAt >= handshake)
            l->close("no WebSocket handshake in time");
        else if (l->open && !l->session && !l->connecting && now - l->openedAt >= handshake)
            l->close("no connect in time");
        else if (now - l->lastHeard >= idle)
            l->close("idle");
    }
    // The timer fires once, so each sweep arms the next.
    sweepTimer_ = scheduler_.after(1000, [this] { sweep(); });
}

// ---------------------------------------------------------------- requests

void RoomService::handle(Link& link, Request& r) {
    // These two come before the session check because they are what gives a link its session.
    if (r.op == rooms::op::Connect) return connect(link, r);
    if (r.op == rooms::op::Recover) return recover(link, r);
    Session* s = link.session;
    if (!s) {
        // An acknowledgement without a session has nothing to apply to; it is dropped without an
        // answer or a strike.
        if (r.op == rooms::op::Ack) return;
        reply(link, answer(r.id, code::BadRequest, "connect first"));
        return strike(link);
    }
    // Acknowledgements are handled before the request-id check, so they neither need a rising id
    // nor move lastRequest.
    if (r.op == rooms::op::Ack) {
        s->acknowledge(r.seq);
        return;
    }
    // Ids must rise within a session. With lastRequest at 7, a repeated 6 or 7 is dropped without
    // a new answer, as the first answer was already pushed to the session.
    if (r.id <= s->lastRequest) return; // sent again after a recovery: it was carried out already
    s->lastRequest = r.id;
    if (r.op == rooms::op::Lobby) return reply(link, answer(r.id, code::Ok));
    if (r.op == rooms::op::Create) return create(*s, link, r);
    if (r.op == rooms::op::Join) return join(*s, link, r, room(r.room));
    if (r.op == rooms::op::JoinProperties) return joinByProperties(*s, link, r);
    if (r.op == rooms::op::Subscribe) return subscribe(*s, link, r, true);
    if (r.op == rooms::op::Unsubscribe) return subscribe(*s, link, r, false);
    if (r.op == rooms::op::Chat) return chat(*s, link, r);
    if (r.op == rooms::op::Leave) {
        Room* rm = room(r.room);
        // Built before leaveRoom(), which removes the entry that decides between Ok and NotFound.
        Frame f = answer(r.id, rm && s->rooms.count(r.room) ? code::Ok : code::NotFound);
        if (rm) f.room = rm->info;
        leaveRoom(*s, r.room);
        return reply(link, f);
    }
    if (r.op == rooms::op::Disconnect) {
        // Link and session are separated first: the answer then goes out directly, endSession()
        // finds no link to close with its own reason, and closed() will not reach for a session
        // that no longer exists.
        link.session = nullptr;
        s->link.reset();
        link.send(0, rooms::frameBody(answer(r.id, code::Ok)));
        endSession(*s, "");
        link.close("disconnected");
    }
}

void RoomService::connect(Link& link, const Request& r) {
    if (link.session || link.connecting) return reply(link, answer(r.id, code::BadRequest, "already connected"));
    if (!userName(r.user))
        return reply(link, answer(r.id, code::BadRequest, "the user name must be the user's id in decimal"));
    if (r.auth.empty()) return reply(link, answer(r.id, code::BadRequest, "the auth data must be the login token"));
    if (!settings_.appKey.empty() && !server::crypto::constantTimeEquals(r.key, settings_.appKey))
        return reply(link, answer(r.id, code::BadRequest, "unknown app key"));
    // Blocks a second connect while the backend is asked, and keeps sweep() from closing the link
    // for having no session yet.
    link.connecting = true;
    // The link may be gone when the answer arrives, so the callback must not keep it alive or
    // refer to it directly.
    std::weak_ptr<Link> weak = links_.at(&link);
    backend_.call(protocol::internal::op::Token, {{"token", r.auth}}, [this, weak, r](BackendAnswer a) {
        if (auto l = weak.lock()) connected(l, r, a);
    });
}

void RoomService::connected(const std::shared_ptr<Link>& link, const Request& r, const BackendAnswer& a) {
    link->connecting = false;
    // The answer comes later than the request: the link may have started closing or been removed
    // from links_ meanwhile, and must not get a session then.
    if (link->closing || !links_.count(link.get())) return;
    // An unreachable backend says nothing about the login, so this gets a different code from a
    // login that was checked and did not match.
    if (!a.reached || stopping_)
        return reply(*link, answer(r.id, code::Refused, "the login cannot be checked now; try again"));
    const bool same = a.status == "OK" && a.data.is_object() && a.data.contains("id") &&
                      a.data["id"].is_number_integer() && std::to_string(a.data["id"].get<std::int64_t>()) == r.user;
    if (!same) {
        spdlog::info("connect refused: the login does not belong to user {}", r.user);
        return reply(*link, answer(r.id, code::BadRequest, "the login does not belong to this user"));
    }
    const std::int64_t user = std::stoll(r.user);
    // A user has one session at a time. The old one ends first, which takes the user out of its
    // rooms, before byUser_ points to the new one.
    if (Session* old = sessionOf(user)) endSession(*old, "signed in again");
    auto session = std::make_unique<Session>();
    session->id = server::crypto::randomHex(16);
    session->user = user;
    session->userName = r.user;
    session->link = link;
    link->session = session.get();
    Frame f = answer(r.id, code::Ok);
    f.session = session->id;
    // Sent on the link itself, not through the session, so the client learns its session id before
    // any of the session's frames.
    link->send(0, rooms::frameBody(f));
    // Stored before the next line moves the pointer into sessions_, which becomes the owner.
    byUser_[user] = session.get();
    sessions_.emplace(session->id, std::move(session));
}

void RoomService::recover(Link& link, const Request& r) {
    if (link.session || link.connecting) return reply(link, answer(r.id, code::BadRequest, "already connected"));
    auto it = sessions_.find(r.session);
    if (it == sessions_.end() || stopping_)
        return reply(link, answer(r.id, code::ConnectionError, "the session is over; connect again"));
    Session& s = *it->second;
    if (s.link) { // the old link has not noticed that it is gone
        std::shared_ptr<Link> old = std::move(s.link);
        // Without this, the old link's later closed() would still point to a session that now
        // belongs to another link.
        old->session = nullptr;
        old->close("recovered on another link");
    }
    scheduler_.cancel(s.expiry);
    s.link = links_.at(&link);
    link.session = &s;
    Frame f = answer(r.id, code::Recovered);
    // Tells the client which of its requests were carried out; handle() drops those if they are
    // sent again.
    f.lastRequest = s.lastRequest;
    link.send(0, rooms::frameBody(f));
    // Comes after the answer, so the client knows it has recovered before older frames arrive.
    s.resendAfter(r.seq);
}

// The creator is not made a member: they must still join. Until someone does, the room counts
// against the creator's createdEmpty limit and creatorSession stays set.
void RoomService::create(Session& s, Link& link, const Request& r) {
    auto fee = r.properties.find("FEE");
    auto type = r.properties.find("ROOM_TYPE");
    if (r.maxUsers != 2) return reply(link, answer(r.id, code::BadRequest, "a room is for two players"));
    if (fee == r.properties.end() || fee->second < 0 || fee->second > settings_.maxFee || type == r.properties.end() ||
        (type->second != 1 && type->second != 2))
        return reply(link, answer(r.id, code::BadRequest, "a room needs FEE (0 or more) and ROOM_TYPE (1 or 2)"));
    if (s.createdEmpty >= settings_.maxCreatedRooms ||
        rooms_.size() >= static_cast<std::size_t>(settings_.maxConnections))
        return reply(link, answer(r.id, code::Limit, "too many rooms waiting for players"));
    auto room = std::make_unique<Room>();
    room->info.id = newRoomCode([this](const std::string& id) { return rooms_.count(id) > 0; });
    room->info.name = r.name;
    room->info.owner = r.owner;
    room->info.maxUsers = r.maxUsers;
    room->properties = r.properties;
    room->fee = fee->second;
    room->type = type->second;
    room->creatorSession = s.id;
    room->creator = s.user;
    room->createdAt = scheduler_.now();
    // The table is given a reference to the room. The Room lives on the heap, so that reference
    // stays valid when the unique_ptr moves into rooms_.
    room->game = std::make_unique<GameTable>(*this, *room);
    ++s.createdEmpty;
    // Only stake tables are listed for matching; a private table can be reached by its id alone.
    if (room->type == 1) openStakeRooms_.push_back(room->info.id);
    Frame f = answer(r.id, code::Ok);
    f.room = room->info;
    Room& ref = *room;
    rooms_.emplace(room->info.id, std::move(room));
    // With no members and creatorSession set, this starts the empty-room timer that removes the
    // room if nobody ever joins.
    roomChanged(ref);
    reply(link, f);
}

void RoomService::join(Session& s, Link& link, const Request& r, Room* rm) {
    if (!rm || rm->closing) return reply(link, answer(r.id, code::NotFound, "no such room"));
    Frame f = answer(r.id, code::Ok);
    f.room = rm->info;
    // Joining again is answered with Ok and changes nothing. It is tested before the limits, so a
    // member is not told that their own room is full.
    if (rm->has(s.user)) return reply(link, f);
    if (s.rooms.size() >= static_cast<std::size_t>(settings_.maxRoomsPerSession))
        return reply(link, answer(r.id, code::Limit, "in too many rooms; leave one first"));
    // A started game shuts the room even if a player has left and a place is free.
    if (rm->full() || rm->game->started()) return reply(link, answer(r.id, code::Full, "the room is full"));
    rm->members.push_back(s.user);
    s.rooms.insert(rm->info.id);
    // The first member, whoever it is, ends the waiting state and gives the creator's slot back.
    // Clearing the field keeps closeRoomNow() from giving it back twice.
    if (!rm->creatorSession.empty()) {
        if (auto c = sessions_.find(rm->creatorSession); c != sessions_.end()) --c->second->createdEmpty;
        rm->creatorSession.clear();
    }
    roomChanged(*rm);
    reply(link, f);
}

// Finds the first listed room that fits and tidies the list in the same pass. Kept ids are copied
// forward: from A, B, C with B closing, A and C end up in front and the tail is erased. The loop
// therefore runs on after a match, or the ids behind it would be lost.
void RoomService::joinByProperties(Session& s, Link& link, const Request& r) {
    Room* found = nullptr;
    auto keep = openStakeRooms_.begin();
    for (auto it = openStakeRooms_.begin(); it != openStakeRooms_.end(); ++it) {
        Room* rm = room(*it);
        if (!rm || rm->closing || rm->game->started()) continue; // no longer matchable: dropped from the list
        *keep++ = *it;
        // A full room whose game has not started stays listed, since a member may still leave it.
        if (found || rm->full() || rm->has(s.user)) continue;
        bool match = true;
        // Each requested property must be present and equal; extra properties of the room do not
        // matter, and a request with none matches any open room.
        for (const auto& [k, v] : r.properties) {
            auto p = rm->properties.find(k);
            if (p == rm->properties.end() || p->second != v) match = false;
        }
        if (match) found = rm;
    }
    openStakeRooms_.erase(keep, openStakeRooms_.end());
    if (!found) return reply(link, answer(r.id, code::NotFound, "no room with those properties has a free place"));
    join(s, link, r, found);
}

void RoomService::subscribe(Session& s, Link& link, const Request& r, bool on) {
    Room* rm = room(r.room);
    if (!rm) return reply(link, answer(r.id, code::NotFound, "no such room"));
    // Membership and subscription are separate: a member gets no chat until they subscribe, and
    // unsubscribing does not leave the room.
    if (!rm->has(s.user)) return reply(link, answer(r.id, code::BadRequest, "join the room first"));
    if (on) {
        rm->subscribers.insert(s.id);
        s.subscribed.insert(rm->info.id);
    } else {
        rm->subscribers.erase(s.id);
        s.subscribed.erase(rm->info.id);
    }
    Frame f = answer(r.id, code::Ok);
    f.room = rm->info;
    reply(link, f);
}

void RoomService::chat(Session& s, Link& link, const Request& r) {
    Room* rm = room(r.room);
    if (!rm || !rm->has(s.user)) return reply(link, answer(r.id, code::NotFound, "not in that room"));
    const std::size_t units = protocol::messages::utf16Length(r.text);
    if (units == 0 || units > rooms::MaxChatUnits)
        return reply(link, answer(r.id, code::BadRequest, "a chat text is 1 to 1000 characters"));
    const ChatText line = readChatText(r.text);
    if (!line.message) return reply(link, answer(r.id, code::BadRequest, "a chat text is a message of the game"));
    if (line.tag == tags::Chat) {
        // The chat panel shows a line on the sender's side by "player_id": it must be the sender's own.
        if (line.playerId != s.userName)
            return reply(link, answer(r.id, code::BadRequest, "player_id must be the sender's id"));
        // No separate answer is sent; a sender who is subscribed gets the line back as an event
        // like everyone else.
        return relay(*rm, s.userName, r.text);
    }
    if (line.tag == tags::GameRequest || line.tag == tags::Move || line.tag == tags::TurnReceived ||
        line.tag == tags::LeaveGame || line.tag == tags::MoveComplete) {
        // The table takes these over and they are not relayed from here. One that does not parse
        // is dropped without an answer.
        if (auto message = protocol::messages::ServerMessage::parse(r.text)) rm->game->onMessage(s, *message);
        return;
    }
    // Messages of the game server (a "MOVE_DONE", a "WINNER_PLAYER") come only from the game server.
    reply(link, answer(r.id, code::BadRequest, "not a message a player sends"));
}

void RoomService::relay(Room& rm, const std::string& sender, const std::string& text) {
    // Written once, the same bytes for every subscriber (each numbers it for itself).
    const auto body = shared(rooms::eventBody(rooms::event::Chat, rm.info.id, sender, text));
    // send() does not end sessions in place, so the set is not changed by it during this loop.
    for (const std::string& id : rm.subscribers)
        if (auto it = sessions_.find(id); it != sessions_.end()) send(*it->second, body);
}

void RoomService::tellRoom(Room& rm, const std::string& text) {
    relay(rm, kGameServer, text);
}

// ---------------------------------------------------------------- rooms and sessions

Room* RoomService::room(const std::string& id) {
    auto it = rooms_.find(id);
    return it == rooms_.end() ? nullptr : it->second.get();
}

Session* RoomService::sessionOf(std::int64_t user) {
    auto it = byUser_.find(user);
    return it == byUser_.end() ? nullptr : it->second;
}

GameTable* RoomService::tableOf(const std::string& roomId) {
    Room* rm = room(roomId);
    return rm ? rm->game.get() : nullptr;
}

void RoomService::leaveRoom(Session& s, const std::string& roomId) {
    Room* rm = room(roomId);
    // The session's own records are cleared even when the room is already gone.
    s.rooms.erase(roomId);
    s.subscribed.erase(roomId);
    if (!rm || !rm->has(s.user)) return;
    rm->subscribers.erase(s.id);
    rm->members.erase(std::find(rm->members.begin(), rm->members.end(), s.user));
    // The table and this flag are updated before roomChanged(), which reads both to decide whether
    // the room closes.
    if (s.user == rm->creator) rm->creatorGone = true;
    rm->game->left(s.user);
    roomChanged(*rm);
}

void RoomService::endSession(Session& s, const std::string& why) {
    // A copy, because leaveRoom() erases from s.rooms.
    const std::vector<std::string> joined(s.rooms.begin(), s.rooms.end());
    for (const auto& id : joined) leaveRoom(s, id);
    // Rooms it created and never joined: nobody will come to host them.
    std::vector<Room*> created;
    // Rooms are collected first and re-evaluated afterwards, so roomChanged() does not run inside
    // the loop over rooms_. With creatorSession cleared, such a room counts as abandoned and
    // closes at once.
    for (auto& [id, rm] : rooms_)
        if (rm->creatorSession == s.id) {
            rm->creatorSession.clear();
            rm->creatorGone = true;
            created.push_back(rm.get());
        }
    for (Room* rm : created) roomChanged(*rm);
    scheduler_.cancel(s.expiry);
    if (s.link) {
        s.link->session = nullptr;
        s.link->close(why.empty() ? "session ended" : why);
        s.link.reset();
    }
    // The entry is removed only if it still points to this session.
    if (auto u = byUser_.find(s.user); u != byUser_.end() && u->second == &s) byUser_.erase(u);
    // Destroys the session: callers must not touch s after this method returns.
    sessions_.erase(s.id);
}

// Decides afresh on every call and replaces the earlier timer, so a wait starts over with each
// change. For example, a creator alone at a private table gets privateWaitSeconds; when the second
// player joins, no branch applies and the room has no timer.
void RoomService::roomChanged(Room& rm) {
    if (rm.closing) return;
    scheduler_.cancel(rm.closer);
    const std::string id = rm.info.id;
    // Negative means the room stays open without a timer, and 0 means it closes now.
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
        after =
            rm.game->finished() || (abandoned && !rm.game->started()) ? 0 : Millis{settings_.emptyRoomSeconds} * 1000;
    } else if (rm.game->finished())
        after = Millis{settings_.finishedRoomSeconds} * 1000;
    else if (rm.type == 2 && rm.members.size() == 1 && !rm.game->started()) {
        after = Millis{settings_.privateWaitSeconds} * 1000;
        reason = "No one joined this private table in time.";
    }
    if (after < 0) return;
    if (after == 0) return closeRoom(id, reason);
    // Captures the id, not the room, which may be removed before the timer fires.
    rm.closer = scheduler_.after(after, [this, id, reason] {
        if (Room* r = room(id)) r->closer = 0;
        closeRoomNow(id, reason);
    });
}

// The flag takes effect at once: joins and matching pass the room over, and roomChanged() ignores
// it. The removal itself is posted, because callers such as leaveRoom() got here holding a
// reference to the room.
void RoomService::closeRoom(const std::string& roomId, const std::string& reason) {
    if (Room* rm = room(roomId)) rm->closing = true;
    post_([this, roomId, reason] { closeRoomNow(roomId, reason); });
}

void RoomService::closeRoomNow(const std::string& roomId, const std::string& reason) {
    auto it = rooms_.find(roomId);
    // A room may be scheduled for closing more than once; later calls find nothing.
    if (it == rooms_.end()) return;
    Room& rm = *it->second;
    // Done while the room and its members still exist, as both are taken apart below.
    if (rm.game->running()) rm.game->abandon();
    const auto body = shared(rooms::eventBody(rooms::event::RoomClosed, roomId, "", reason));
    for (std::int64_t user : rm.members)
        if (Session* s = sessionOf(user)) {
            s->rooms.erase(roomId);
            s->subscribed.erase(roomId);
            // Members are told only when there is a reason, whether or not they are subscribed.
            if (!reason.empty()) send(*s, body);
        }
    // Still set only if nobody joined and the creator's session lives, so the creator's slot is
    // returned here.
    if (!rm.creatorSession.empty())
        if (auto c = sessions_.find(rm.creatorSession); c != sessions_.end()) --c->second->createdEmpty;
    scheduler_.cancel(rm.closer);
    // Destroys the room and its table, so it comes last. An id left in openStakeRooms_ is dropped
    // by the next joinByProperties().
    rooms_.erase(it);
}

std::string RoomService::newGameId() {
    // The random instance part keeps ids apart between runs, where the counter starts over: the
    // first game is instance_ followed by "-1".
    return instance_ + "-" + std::to_string(++games_);
}

// ---------------------------------------------------------------- settlement

void RoomService::settle(const std::string& gameId, const std::string& result, std::int64_t winner) {
    // The first result counts: another one for the same game is ignored while this one is pending.
    if (gameId.empty() || settlements_.count(gameId)) return;
    settlements_[gameId] = Settlement{result, winner, 0, 0};
    // While stopping, the result is only stored, and shutdown() sends it.
    if (!stopping_) sendSettlement(gameId);
}

void RoomService::sendSettlement(const std::string& gameId) {
    auto it = settlements_.find(gameId);
    if (it == settlements_.end()) return;
    nlohmann::json body = {{"game_id", gameId}, {"result", it->second.result}};
    if (it->second.result == "win") body["winner"] = it->second.winner;
    backend_.call(protocol::internal::op::GameFinish, body, [this, gameId](BackendAnswer a) {
        auto s = settlements_.find(gameId);
        if (s == settlements_.end()) return;
        // Any answer ends the matter, even a refusal, which is logged and not tried again.
        if (a.reached) {
            if (a.status != "OK") spdlog::error("game {} was not settled: the backend refused it", gameId);
            settlements_.erase(s);
            return;
        }
        // Not reached: the game id makes a repeat safe, so try again, less and less often.
        const Millis delay = std::min<Millis>(30'000, Millis{1000} << std::min(s->second.tries++, 5));
        // The waits are 1, 2, 4, 8, 16 and then 30 seconds: the shift stops at 5, giving 32000 ms,
        // which is cut to 30000.
        s->second.retry = scheduler_.after(delay, [this, gameId] {
            if (auto r = settlements_.find(gameId); r != settlements_.end()) r->second.retry = 0;
            sendSettlement(gameId);
        });
    });
}

void RoomService::shutdown() {
    // Set first, so that results arriving from the abandon() calls below are stored by settle()
    // instead of being sent asynchronously.
    stopping_ = true;
    for (auto& [id, rm] : rooms_) rm->game->abandon();
    for (auto& [gameId, s] : settlements_) {
        scheduler_.cancel(s.retry);
        nlohmann::json body = {{"game_id", gameId}, {"result", s.result}};
        if (s.result == "win") body["winner"] = s.winner;
        // Sent with the blocking call, up to three times without a pause, since the retry timers
        // are cancelled and no later callback is relied on.
        for (int attempt = 0; attempt < 3; ++attempt)
            if (backend_.callNow(protocol::internal::op::GameFinish, body).reached) break;
    }
    settlements_.clear();
    std::vector<std::shared_ptr<Link>> all;
    for (auto& [p, l] : links_) all.push_back(l);
    for (auto& l : all) l->close("the arena is stopping");
}

} // namespace talvine::arena
