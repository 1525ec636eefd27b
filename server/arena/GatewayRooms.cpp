/*
 * Carries room requests from client sessions to the hosts that run the rooms, and the hosts'
 * frames back to the sessions. A request waits in its session's queue until pump hands it to
 * route, which finds the host in roomHosts_ or through a directory lookup on a worker; forward
 * then sends it, opening the link and the session's connect there when needed. What a host sends
 * comes in through fromHost, which also keeps the records needed for acknowledging, recovering and
 * closing. State is keyed by session, room and host ids, and callbacks look these up again because
 * the entry may have gone meanwhile. After a dropped link one reconnect is tried; if that fails,
 * hostLost closes the rooms for the players.
 */
#include "arena/GatewayRooms.h"

#include <boost/asio/post.hpp>
#include <spdlog/spdlog.h>

#include "arena/Answer.h"
#include "arena/InternalFrames.h"
#include "protocol/messages/MessageRecord.h"
#include "protocol/messages/MessageTags.h"
#include "protocol/messages/ServerMessage.h"

namespace talvine::arena {

namespace rooms = protocol::rooms;
namespace code = protocol::rooms::code;

namespace {
const std::string kUnavailable = "the game server is unavailable; try again soon";
const std::string kHostLost =
    "The game server of this room was lost; a game in it ends as abandoned and the stakes go back.";
const std::string kGameServer = "GameServer"; // as the hosts' game tables sign their lines
// Ends a host's side of a session whatever requests it has carried out.
constexpr std::uint64_t kLastRequest = std::uint64_t{1} << 62;
// A host's frames are acknowledged once this many have come, or this many bytes (far below what a host
// keeps for a session).
constexpr std::uint64_t kAckEvery = 64;
// 262144 bytes; whichever of the two limits is reached first makes an acknowledgement due.
constexpr std::size_t kAckBytes = std::size_t{256} << 10;
} // namespace

GatewayRooms::GatewayRooms(boost::asio::io_context& io, directory::RoomDirectory& directory, server::Clock& wallClock,
                           SessionRegistry& sessions, const Settings& settings, std::string secret, std::string self)
    : io_(io), wall_(wallClock), sessions_(sessions), settings_(settings), secret_(std::move(secret)),
      self_(std::move(self)) {
    // Jobs a link hands back are posted to io, so the code that touches sessions and hosts runs
    // there and not on a directory worker.
    for (std::size_t i = 0; i < kDirectoryWorkers; ++i)
        directory_.push_back(std::make_unique<directory::DirectoryLink>(
            directory, [&io](std::function<void()> job) { boost::asio::post(io, std::move(job)); }));
}

// Callbacks still under way hold their own copy of the alive_ pointer, so the flag outlives this
// object and tells them to return before touching it.
GatewayRooms::~GatewayRooms() {
    *alive_ = false;
    for (auto& worker : directory_) worker->stop();
}

// Counts sessions per host: one client session with rooms on two hosts counts as 2.
std::size_t GatewayRooms::remoteSessions() const {
    std::size_t n = 0;
    for (const auto& [id, h] : hosts_) n += h.sessions.size();
    return n;
}

// The first request of a session creates its queue here; sessionEnded removes it.
void GatewayRooms::request(Session& session, Link&, const Request& request) {
    queues_[session.id].requests.push_back(request);
    pump(session.id);
}

// Keeps a session's requests in order by stopping while one waits for the directory. A chat sent
// behind a join that is being looked up stays queued, even if the host of its own room is already
// known. The queue is found anew each round, since route may change queues_ or mark the session
// busy.
void GatewayRooms::pump(const std::string& sessionId) {
    for (;;) {
        auto q = queues_.find(sessionId);
        if (q == queues_.end() || q->second.busy || q->second.requests.empty()) return;
        Request r = std::move(q->second.requests.front());
        q->second.requests.pop_front();
        route(sessionId, std::move(r));
    }
}

// Runs work on a directory worker and then done back on io. The session is busy in between, which
// holds back its later requests. As work runs off io, it may use only the directory and what it
// captured, not the members of this class.
void GatewayRooms::lookup(const std::string& sessionId, std::function<void(directory::RoomDirectory&)> work,
                          std::function<void(Session&, bool ok)> done) {
    queues_[sessionId].busy = true;
    // Lookups go round the workers in turn, so two of one session may land on different ones; it
    // is the busy mark, not the worker, that keeps them in order.
    directory::DirectoryLink& worker = *directory_[nextWorker_++ % directory_.size()];
    worker.call(std::move(work), [this, alive = alive_, sessionId, done = std::move(done)](bool ok) {
        if (!*alive) return;
        auto q = queues_.find(sessionId);
        if (q == queues_.end()) return; // the session ended meanwhile
        q->second.busy = false;
        // done comes before pump, so whatever it forwards is on its way before the session's next
        // request is looked at.
        if (Session* s = sessions_.find(sessionId)) done(*s, ok);
        pump(sessionId);
    });
}

// Answers from the gateway itself, under the request's own id so that the client can match it.
void GatewayRooms::refuse(Session& session, const Request& request, std::uint8_t c, const std::string& why) {
    sessions_.send(session, shared(rooms::frameBody(answer(request.id, c, why))));
}

// Chooses the host in one of three ways: by load for a create, by a matching free seat for a join
// by properties, and by room id for the rest. With the session gone or the gateway stopping, the
// request is dropped without an answer.
void GatewayRooms::route(const std::string& sessionId, Request r) {
    Session* session = sessions_.find(sessionId);
    if (!session || stopping_) return;
    struct Found {
        std::optional<std::string> host, room;
        std::string address;
    };
    // Shared by both halves of a lookup: work fills it on the worker and done reads it afterwards,
    // when route has long returned.
    auto found = std::make_shared<Found>();
    // The address of the host found (a second statement only for a host this gateway has not met).
    auto addressOf = [found](directory::RoomDirectory& d) {
        // A host the directory no longer lists is cleared here, so that done treats the room as
        // not found instead of forwarding to an empty address.
        if (!found->host) return;
        if (auto n = d.node(*found->host))
            found->address = n->address;
        else
            found->host.reset();
    };
    // Read here and captured by value, so the worker need not touch the clock.
    const Millis now = wall_.millis();
    if (r.op == rooms::op::Create) {
        // The room has no id yet; fromHost learns it, and the host it belongs to, from the reply.
        return lookup(
            sessionId,
            [found, now](directory::RoomDirectory& d) {
                if (auto n = d.leastLoadedHost(now)) {
                    found->host = n->id;
                    found->address = n->address;
                }
            },
            [this, found, r](Session& s, bool ok) {
                if (!ok || !found->host) return refuse(s, r, code::Refused, kUnavailable);
                forward(s, *found->host, found->address, r);
            });
    }
    if (r.op == rooms::op::JoinProperties) {
        const auto fee = r.properties.find("FEE");
        const auto type = r.properties.find("ROOM_TYPE");
        // A private table is found by its id only.
        if (fee == r.properties.end() || type == r.properties.end() || type->second != 1)
            return refuse(*session, r, code::NotFound, "no room with those properties has a free place");
        // Copied for the worker, which must not read the session or the settings from its own
        // thread.
        const int rating = session->rating;
        const int start = settings_.matchBandStart, growth = settings_.matchBandGrowthPerSecond;
        return lookup(
            sessionId,
            [found, addressOf, fee = fee->second, rating, now, start, growth](directory::RoomDirectory& d) {
                if (auto seat = d.claimSeat(fee, rating, now, start, growth)) {
                    found->host = seat->host;
                    found->room = seat->roomId;
                }
                addressOf(d);
            },
            [this, found, r](Session& s, bool ok) {
                if (!ok) return refuse(s, r, code::Refused, kUnavailable);
                if (!found->host) return refuse(s, r, code::NotFound, "no room with those properties has a free place");
                // The host sees an ordinary join to the room that was picked. The request id stays
                // the same, so the reply still matches what the client sent, and the changed op
                // makes forward record the room like any other join.
                Request join = r;
                join.op = std::string(rooms::op::Join);
                join.room = *found->room;
                forward(s, *found->host, found->address, join);
            });
    }
    const bool known = r.op == rooms::op::Join || r.op == rooms::op::Subscribe || r.op == rooms::op::Unsubscribe ||
                       r.op == rooms::op::Leave || r.op == rooms::op::Chat;
    // Any other op ends here without an answer.
    if (!known) return;
    // A remembered room skips the directory, but only while its host still has an entry in hosts_,
    // which also supplies the address.
    if (auto cached = roomHosts_.find(r.room); cached != roomHosts_.end()) {
        auto h = hosts_.find(cached->second);
        if (h != hosts_.end()) return forward(*session, cached->second, h->second.address, r);
    }
    const bool join = r.op == rooms::op::Join;
    lookup(
        sessionId,
        [found, addressOf, join, room = r.room](directory::RoomDirectory& d) {
            // A join takes its seat in the same statement that names the host; a member's join again, or
            // one to a full room, goes to the host all the same for its own answer.
            if (join)
                if (auto seat = d.takeSeat(room)) found->host = seat->host;
            // Reached with no host for requests other than a join, and for a join that got no
            // seat.
            if (!found->host) found->host = d.hostOf(room);
            addressOf(d);
        },
        [this, found, r](Session& s, bool ok) {
            if (!ok) return refuse(s, r, code::Refused, kUnavailable);
            if (!found->host)
                return refuse(s, r, code::NotFound, r.op == rooms::op::Chat ? "not in that room" : "no such room");
            forward(s, *found->host, found->address, r);
        });
}

// Sends a request to a host, creating the host's and the session's entries on first use. The order
// towards the host is fixed: the session's connect, then, once that is answered, its requests in
// the order they came.
void GatewayRooms::forward(Session& s, const std::string& hostId, const std::string& address, const Request& r) {
    Host& h = hosts_[hostId];
    // The first address stays in use until hostLost drops the entry; a later lookup does not
    // replace it.
    if (h.address.empty()) h.address = address;
    // At most one connect runs per host; frames sent before it is done gather in the outbox.
    if (!h.link && !h.connecting) connectTo(hostId);
    // Noted before the host has answered, so a chat right behind the join needs no lookup.
    if (r.op == rooms::op::Join) roomHosts_[r.room] = hostId;
    // fresh is true only for the session's first request to this host, so a player with rooms on
    // two hosts connects once on each.
    auto [it, fresh] = h.sessions.try_emplace(s.id);
    Remote& remote = it->second;
    // The value says whether a game is running. Joining again leaves a value that is already
    // there, so a running game is not forgotten.
    if (r.op == rooms::op::Join) remote.rooms.try_emplace(r.room, false);
    if (r.op == rooms::op::Leave) remote.rooms.erase(r.room);
    if (fresh) {
        // The host checks the login itself; its answer comes before anything else of the session goes.
        Request connect;
        connect.op = std::string(rooms::op::Connect);
        connect.id = 1; // its answer is the gateway's; the session's own ids go on as the client numbers them
        connect.user = s.userName;
        connect.auth = s.token;
        connect.key = settings_.appKey;
        sendToHost(h, hostId, relay::toHost(s.id, rooms::encode(connect)));
    }
    if (r.op == rooms::op::Create) ++remote.creates;
    std::string text = rooms::encode(r);
    // Kept with its id, so the request can be refused under that id if the host never opens the
    // session.
    if (!remote.open) return remote.waiting.emplace_back(r.id, std::move(text)), void();
    sendToHost(h, hostId, relay::toHost(s.id, text));
}

// Opens the link to a host, then recovers the sessions it held and sends what has gathered. A
// failed connect is not repeated here: it goes straight to hostLost.
void GatewayRooms::connectTo(const std::string& hostId) {
    Host& h = hosts_[hostId];
    h.connecting = true;
    InternalLink::connect(io_, h.address, secret_, self_, limits_,
                          [this, alive = alive_, hostId](std::shared_ptr<InternalLink> link, const std::string& why) {
                              if (!*alive) return;
                              auto it = hosts_.find(hostId);
                              if (it == hosts_.end()) return;
                              Host& host = it->second;
                              host.connecting = false;
                              if (!link) {
                                  spdlog::warn("cannot reach host {}: {}", hostId, why);
                                  return hostLost(hostId);
                              }
                              // stop closes only the links that exist when it runs; one that comes
                              // up later is closed here.
                              if (stopping_) return link->close();
                              host.link = link;
                              // The close callback holds the link weakly, because it is handed to
                              // that same link and a strong pointer could keep it alive. hostGone
                              // uses it to tell an older link from the current one.
                              link->start(
                                  [this, hostId](std::string_view text) { fromHost(hostId, text); },
                                  [this, alive, hostId, weak = std::weak_ptr<InternalLink>(link)](const std::string&) {
                                      if (*alive) hostGone(hostId, weak.lock());
                                  });
                              // Sessions open there before the link went are recovered: the host kept them, and sends
                              // again what they have not acknowledged.
                              for (auto& [key, remote] : host.sessions) {
                                  // Sessions without a hostSession were never opened there; their
                                  // connect is in the outbox.
                                  if (remote.open || remote.hostSession.empty()) continue;
                                  Request recover;
                                  recover.op = std::string(rooms::op::Recover);
                                  recover.id = 1;
                                  recover.session = remote.hostSession;
                                  // The last frame heard, not the last acknowledged: with 128
                                  // acknowledged and 130 heard, this says 130.
                                  recover.seq = remote.heard;
                                  link->send(relay::toHost(key, rooms::encode(recover)));
                              }
                              // Goes after the recovers, since the outbox may hold an
                              // acknowledgement for a session that must be recovered first.
                              for (auto& frame : host.outbox) link->send(std::move(frame));
                              host.outbox.clear();
                              host.wasOpen = true;
                          });
}

void GatewayRooms::sendToHost(Host& h, const std::string&, std::string frame) {
    if (h.link)
        h.link->send(std::move(frame));
    else
        h.outbox.push_back(std::move(frame));
}

// Handles a frame according to the session's state: gone here, ended by the host, still opening
// (the frame is the answer to connect or recover), or open, when the frame is passed on to the
// client.
void GatewayRooms::fromHost(const std::string& hostId, std::string_view text) {
    auto h = hosts_.find(hostId);
    if (h == hosts_.end()) return;
    auto frame = relay::readToGateway(text);
    if (!frame) return;
    const std::string key(frame->session);
    auto remote = h->second.sessions.find(key);
    Session* s = sessions_.find(key);
    if (remote == h->second.sessions.end() || !s) {
        // A session that ended here while the host held it, or was opening it: end it there too. (An
        // unnumbered refusal comes from no session there: nothing to end.)
        bool held = !frame->ended && frame->seq > 0;
        if (!frame->ended && frame->seq == 0) {
            // The body comes without its opening brace, which is put back for decoding.
            const auto answered = rooms::decodeServiceFrame("{" + std::string(frame->body));
            held = answered && answered->code == code::Ok && !answered->session.empty();
        }
        if (held) {
            Request end;
            end.op = std::string(rooms::op::Disconnect);
            end.id = kLastRequest;
            sendToHost(h->second, hostId, relay::toHost(key, rooms::encode(end)));
        }
        if (remote != h->second.sessions.end()) h->second.sessions.erase(remote);
        return;
    }
    Remote& r = remote->second;
    if (frame->ended) {
        // Each waiting request gets its answer before the entry goes. The session's next request
        // to this host then finds no entry and connects afresh.
        for (const auto& [id, t] : r.waiting)
            sessions_.send(*s, shared(rooms::frameBody(answer(id, code::Refused, kUnavailable))));
        h->second.sessions.erase(remote);
        return;
    }
    if (!r.open) {
        // The answer to the session's connect there.
        const auto answered = rooms::decodeServiceFrame("{" + std::string(frame->body));
        if (!answered || answered->code != code::Ok) {
            spdlog::info("host {} refused the session of user {}: {}", hostId, s->user,
                         answered ? answered->error : "no answer");
            for (const auto& [id, t] : r.waiting)
                sessions_.send(*s, shared(rooms::frameBody(answer(id, code::Refused, kUnavailable))));
            // This is also where a refused recover ends up: the rooms the player had there can no
            // longer be reached, so they are reported closed.
            tellLost(*s, r);
            h->second.sessions.erase(remote);
            return;
        }
        // From here on forward sends directly. The requests that waited go out first, in order,
        // and the answer itself is not passed on, because the client never sent that connect or
        // recover.
        r.open = true;
        // An answer without a session id leaves the one already known in place.
        if (!answered->session.empty()) r.hostSession = answered->session;
        for (auto& [id, t] : r.waiting) sendToHost(h->second, hostId, relay::toHost(key, t));
        r.waiting.clear();
        return;
    }
    if (frame->seq > 0) {
        r.heard = frame->seq;
        r.unackedBytes += frame->body.size();
        // Acknowledged in batches: each acknowledgement is a request the host counts against the player's
        // rate, and what it keeps meanwhile is only resent after a drop of this link.
        if (!r.ackDue && (r.heard - r.acked >= kAckEvery || r.unackedBytes >= kAckBytes)) {
            // Keeps a second acknowledgement from being posted until sendAck has run.
            r.ackDue = true;
            // Posted rather than sent at once, so frames handled before it runs are covered too:
            // due at 64 with three more heard by then, it says 67.
            boost::asio::post(io_, [this, alive = alive_, hostId, key] {
                if (*alive) sendAck(hostId, key);
            });
        }
    }
    // Frames are decoded for this only while a create is outstanding. The room in the reply lets
    // later requests for it skip the directory.
    if (r.creates > 0) {
        const auto reply = rooms::decodeServiceFrame("{" + std::string(frame->body));
        if (reply && reply->isReply() && reply->room) {
            --r.creates;
            roomHosts_[reply->room->id] = hostId;
        }
    }
    watch(r, frame->body);
    sessions_.send(*s, shared(std::string(frame->body)));
}

// Follows whether a game runs in each noted room, so that tellLost knows if an end message is due.
// It only reads the frame; the client gets it unchanged.
void GatewayRooms::watch(Remote& remote, std::string_view body) {
    namespace tags = protocol::messages::tags;
    // Most frames are none of these: read only those that may be.
    const bool closed = body.find(rooms::event::RoomClosed) != std::string_view::npos;
    // A quick text search only: a player's chat that happens to contain a tag gets past it and is
    // stopped by the checks on sender and record below.
    if (!closed && body.find(tags::StartDeal) == std::string_view::npos &&
        body.find(tags::WinnerPlayer) == std::string_view::npos && body.find(tags::DrawGame) == std::string_view::npos)
        return;
    const auto f = rooms::decodeServiceFrame("{" + std::string(body));
    if (!f) return;
    auto room = remote.rooms.find(f->roomId);
    if (room == remote.rooms.end()) return;
    if (f->ev == rooms::event::RoomClosed) return remote.rooms.erase(room), void();
    if (f->ev != rooms::event::Chat || f->sender != kGameServer) return;
    const auto record = protocol::messages::TaggedRecord::read(f->text);
    if (!record) return;
    if (record->is(tags::StartDeal)) room->second = true;
    if (record->is(tags::WinnerPlayer) || record->is(tags::DrawGame)) room->second = false;
}

// Speaks for a host that no longer can: a running game ends as a stopped draw, signed as the game
// server would sign it, and only then is the room closed. The callers drop the session's entry
// there afterwards.
void GatewayRooms::tellLost(Session& s, const Remote& remote) {
    for (const auto& [room, running] : remote.rooms) {
        if (running)
            sessions_.send(s, shared(rooms::eventBody(rooms::event::Chat, room, kGameServer,
                                                      protocol::messages::write(protocol::messages::DrawGame{
                                                          protocol::messages::EndReason::Stopped}))));
        sessions_.send(s, shared(rooms::eventBody(rooms::event::RoomClosed, room, "", kHostLost)));
    }
}

// Runs from a posted job, so the host or the session may have gone since it was asked for.
// Clearing ackDue and the byte count starts the next batch from the frame acknowledged here.
void GatewayRooms::sendAck(const std::string& hostId, const std::string& sessionId) {
    auto h = hosts_.find(hostId);
    if (h == hosts_.end()) return;
    auto r = h->second.sessions.find(sessionId);
    if (r == h->second.sessions.end()) return;
    r->second.ackDue = false;
    r->second.acked = r->second.heard;
    r->second.unackedBytes = 0;
    Request ack;
    ack.op = std::string(rooms::op::Ack);
    ack.seq = r->second.heard;
    sendToHost(h->second, hostId, relay::toHost(sessionId, rooms::encode(ack)));
}

// Handles a dropped link: keeps what can be recovered, refuses what cannot, and connects again.
void GatewayRooms::hostGone(const std::string& hostId, const std::shared_ptr<InternalLink>& link) {
    auto h = hosts_.find(hostId);
    // A late close of an earlier link must not take down its successor. A link that is already
    // destroyed arrives as null and is taken for the current one.
    if (h == hosts_.end() || (link && h->second.link && h->second.link != link)) return;
    spdlog::info("the link to host {} is gone", hostId);
    Host& host = h->second;
    // Cleared before anything else, so new frames go to the outbox instead of the dead link.
    host.link.reset();
    if (stopping_) return;
    // Open sessions are recovered once the link is back; those still opening start again.
    for (auto it = host.sessions.begin(); it != host.sessions.end();) {
        // Makes new requests wait until the recover is answered.
        it->second.open = false;
        if (!it->second.hostSession.empty()) {
            ++it;
            continue;
        }
        if (Session* s = sessions_.find(it->first))
            for (const auto& [id, t] : it->second.waiting)
                sessions_.send(*s, shared(rooms::frameBody(answer(id, code::Refused, kUnavailable))));
        it = host.sessions.erase(it);
    }
    host.outbox.clear(); // written for the link that went
    // A link that never opened since the last loss: the host is lost; else one more try.
    if (!host.wasOpen) return hostLost(hostId);
    // connectTo sets this again on success, so a host that can be reached is tried after each
    // drop, while the first failed connect loses it.
    host.wasOpen = false;
    connectTo(hostId);
}

// Gives up a host. The client sessions live on; only their waiting requests are refused and their
// noted rooms there closed.
void GatewayRooms::hostLost(const std::string& hostId) {
    auto h = hosts_.find(hostId);
    if (h == hosts_.end()) return;
    spdlog::warn("host {} is lost", hostId);
    // Taken out of the map before anyone is told, so nothing that follows can find the lost host;
    // a later request builds a new entry with the address from the directory.
    Host gone = std::move(h->second);
    hosts_.erase(h);
    // Forgotten too, so the next request for one of these rooms asks the directory again.
    for (auto it = roomHosts_.begin(); it != roomHosts_.end();)
        it = it->second == hostId ? roomHosts_.erase(it) : std::next(it);
    for (auto& [key, r] : gone.sessions) {
        Session* s = sessions_.find(key);
        if (!s) continue;
        for (const auto& [id, t] : r.waiting)
            sessions_.send(*s, shared(rooms::frameBody(answer(id, code::Refused, kUnavailable))));
        tellLost(*s, r);
    }
}

void GatewayRooms::sessionEnded(Session& s) {
    // A lookup still under way finds no queue when it returns, and drops its result.
    queues_.erase(s.id);
    Request end;
    end.op = std::string(rooms::op::Disconnect);
    end.id = kLastRequest;
    for (auto& [hostId, h] : hosts_) {
        auto r = h.sessions.find(s.id);
        if (r == h.sessions.end()) continue;
        // One still opening there is ended once its connect is answered (fromHost).
        if (r->second.open) sendToHost(h, hostId, relay::toHost(s.id, rooms::encode(end)));
        h.sessions.erase(r);
    }
}

void GatewayRooms::stop() {
    // Set before the links close, so that hostGone does not connect again; it also makes route
    // drop further requests.
    stopping_ = true;
    for (auto& [id, h] : hosts_)
        if (h.link) h.link->close();
}

} // namespace talvine::arena
