/*
 * Admits clients to sessions and keeps each session usable across links until something ends it. A
 * connect is checked locally, then with the backend, and the answer makes the session; a closed
 * link starts an expiry timer, which a recovery cancels before resending the kept frames.
 * sessions_ owns the sessions, while byUser_ and Link::session hold plain pointers that must be
 * cleared before end() erases one. Timers, posted work and backend answers come later, so they
 * carry a session id or a weak link and look it up again.
 */
#include "arena/SessionRegistry.h"

#include <algorithm>
#include <vector>

#include <spdlog/spdlog.h>

#include "arena/Answer.h"
#include "common/Crypto.h"
#include "protocol/Actions.h"
#include "protocol/InternalApi.h"

namespace talvine::arena {

namespace rooms = protocol::rooms;
namespace code = protocol::rooms::code;

namespace {

// At most 18 digits always fit std::stoll, and refusing a leading zero leaves each id one
// spelling: "42" passes, "042" and "0" do not.
bool userName(const std::string& text) {
    return !text.empty() && text.size() <= 18 && text[0] != '0' &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether the backend says the token is the user's login.
bool belongsTo(const BackendAnswer& a, std::int64_t user) {
    return a.status == protocol::status::Ok && a.data.is_object() && a.data.contains("id") &&
           a.data["id"].is_number_integer() && a.data["id"].get<std::int64_t>() == user;
}

} // namespace

SessionRegistry::SessionRegistry(const Settings& settings, Scheduler& scheduler, BackendLink& backend,
                                 LinkAdmission& links, Post post, Ending ending)
    : settings_(settings), scheduler_(scheduler), backend_(backend), links_(links), post_(std::move(post)),
      ending_(std::move(ending)) {}

// The waiting timers hold a pointer to the registry, so they are cancelled before it goes.
SessionRegistry::~SessionRegistry() {
    for (auto& [id, s] : sessions_) {
        scheduler_.cancel(s->expiry);
        scheduler_.cancel(s->tokenCheck);
    }
}

void SessionRegistry::reply(Link& link, const rooms::ServiceFrame& frame) {
    // Without a session the frame goes out as number 0 and is not kept; a session's own numbers
    // start at 1.
    if (Session* s = link.session) return send(*s, shared(rooms::frameBody(frame)));
    link.send(0, rooms::frameBody(frame));
}

void SessionRegistry::send(Session& session, std::shared_ptr<const std::string> body) {
    session.push(std::move(body));
    if (overflowing(session).empty()) return;
    // Ended after the current event (which may be a room's line to each of its subscribers), unless the
    // outbox has drained by then.
    const std::string id = session.id;
    // Posted because ending the session here would destroy it under the caller; the lookup by id
    // covers one that has ended meanwhile.
    post_([this, id] {
        Session* s = find(id);
        if (!s) return;
        const std::string why = overflowing(*s);
        if (why.empty()) return;
        spdlog::info("session of user {} ended: {}", s->user, why);
        // end() drops the session's hold on the link, so a copy keeps it for the abort.
        const std::shared_ptr<Link> link = s->link;
        end(*s, why);
        if (link) link->abort(); // what is queued would never be read
    });
}

// A client that never acknowledges (or a link down too long), or one that acknowledges what it does not
// read, cannot be served exactly once: its frames would pile up without end.
std::string SessionRegistry::overflowing(const Session& s) const {
    if (s.unacked.size() > settings_.maxUnackedFrames || s.unackedBytes > settings_.maxUnackedBytes)
        return "too many frames not acknowledged";
    if (s.link && s.link->waiting() > settings_.maxOutboxBytes) return "too many frames not read";
    return {};
}

Session* SessionRegistry::ofUser(std::int64_t user) {
    auto it = byUser_.find(user);
    return it == byUser_.end() ? nullptr : it->second;
}

Session* SessionRegistry::find(const std::string& id) {
    auto it = sessions_.find(id);
    return it == sessions_.end() ? nullptr : it->second.get();
}

// The local checks come before the backend call, and the user name is proved to be digits before
// std::stoll reads it, which could throw otherwise.
void SessionRegistry::connect(Link& link, const rooms::Request& r) {
    if (link.session || link.connecting) return reply(link, answer(r.id, code::BadRequest, "already connected"));
    if (!userName(r.user))
        return reply(link, answer(r.id, code::BadRequest, "the user name must be the user's id in decimal"));
    if (r.auth.empty()) return reply(link, answer(r.id, code::BadRequest, "the auth data must be the login token"));
    if (!settings_.appKey.empty() && !server::crypto::constantTimeEquals(r.key, settings_.appKey))
        return reply(link, answer(r.id, code::BadRequest, "unknown app key"));
    // A user who has spent their allowance (reconnecting again and again) costs the backend nothing more.
    if (!links_.userMayAsk(std::stoll(r.user)))
        return reply(link, answer(r.id, code::Limit, "too many requests; slow down"));
    // Refuses a second connect or a recover on this link until the backend has answered.
    link.connecting = true;
    std::weak_ptr<Link> weak = links_.held(link);
    backend_.call(protocol::internal::op::Token, {{"token", r.auth}}, [this, weak, r](BackendAnswer a) {
        if (auto l = weak.lock()) connected(l, r, a);
    });
}

void SessionRegistry::connected(const std::shared_ptr<Link>& link, const rooms::Request& r, const BackendAnswer& a) {
    link->connecting = false;
    // The link may have begun to close, or have left links_, while the backend was asked.
    if (link->closing || !links_.held(*link)) return;
    if (!a.reached || stopping_)
        return reply(*link, answer(r.id, code::Refused, "the login cannot be checked now; try again"));
    const std::int64_t user = std::stoll(r.user);
    if (!belongsTo(a, user)) {
        spdlog::info("connect refused: the login does not belong to user {}", r.user);
        return reply(*link, answer(r.id, code::BadRequest, "the login does not belong to this user"));
    }
    // Asked only once the login is proved, so a false claim to a user's id ends before this.
    if (!links_.allowUser(user)) return reply(*link, answer(r.id, code::Limit, "too many requests; slow down"));
    // One session per user: the old one leaves its rooms and byUser_ before the new one is
    // entered.
    if (Session* old = ofUser(user)) end(*old, "signed in again");
    auto session = std::make_unique<Session>();
    session->id = server::crypto::randomHex(16);
    session->user = user;
    session->userName = r.user;
    // A rating the backend does not give, or one out of any sane range, is the starting one.
    if (auto rating = a.data.find("rating"); rating != a.data.end() && rating->is_number_integer() &&
                                             rating->get<std::int64_t>() >= 0 && rating->get<std::int64_t>() <= 100'000)
        session->rating = rating->get<int>();
    session->token = r.auth;
    if (auto name = a.data.find("name"); name != a.data.end() && name->is_string())
        session->displayName = name->get<std::string>();
    session->link = link;
    link->session = session.get();
    rooms::ServiceFrame f = answer(r.id, code::Ok);
    f.session = session->id;
    // Sent past push(), so the first numbered frame of the session is still number 1.
    link->send(0, rooms::frameBody(f));
    byUser_[user] = session.get();
    checkTokenLater(*session);
    sessions_.emplace(session->id, std::move(session));
}

void SessionRegistry::checkTokenLater(Session& s) {
    // Each session at its own time within the interval, so the checks do not all come at once.
    const Millis every = Millis{settings_.tokenCheckSeconds} * 1000;
    // With an interval of 60 s the draw is from 0 to 30000 ms, so the check comes 30 to 60 s from
    // now.
    const Millis delay = every - server::crypto::randomBelow(static_cast<std::uint32_t>(every / 2) + 1);
    const std::string id = s.id;
    s.tokenCheck = scheduler_.after(delay, [this, id] { checkToken(id); });
}

void SessionRegistry::checkToken(const std::string& id) {
    Session* s = find(id);
    if (!s) return;
    // This timer has fired, so its id is cleared; checkTokenLater sets a new one if the login
    // stands.
    s->tokenCheck = 0;
    backend_.call(protocol::internal::op::Token, {{"token", s->token}}, [this, id](BackendAnswer a) {
        Session* checked = find(id);
        if (!checked || stopping_) return;
        // Revoked: the backend no longer knows the token, or knows it as another's. Not reached, or an
        // error of its own: the login stands until the next check.
        const bool revoked = a.reached && (a.status == protocol::status::NotValid ||
                                           (a.status == protocol::status::Ok && !belongsTo(a, checked->user)));
        if (!revoked) return checkTokenLater(*checked);
        spdlog::info("session of user {} ended: its login was revoked", checked->user);
        // With no link the frame would only be kept in a session about to go.
        if (checked->link)
            send(*checked, shared(rooms::frameBody(answer(0, code::BadRequest, "the login has ended; log in again"))));
        end(*checked, "login revoked");
    });
}

void SessionRegistry::recover(Link& link, const rooms::Request& r) {
    if (link.session || link.connecting) return reply(link, answer(r.id, code::BadRequest, "already connected"));
    Session* found = find(r.session);
    if (!found || stopping_)
        return reply(link, answer(r.id, code::ConnectionError, "the session is over; connect again"));
    Session& s = *found;
    if (!links_.allowUser(s.user)) return reply(link, answer(r.id, code::Limit, "too many requests; slow down"));
    if (s.link) { // the old link has not noticed that it is gone
        std::shared_ptr<Link> old = std::move(s.link);
        // Cleared before the close, so linkClosed for the old link returns at once and leaves the
        // recovered session alone.
        old->session = nullptr;
        old->close("recovered on another link");
    }
    scheduler_.cancel(s.expiry);
    s.link = links_.held(link);
    link.session = &s;
    rooms::ServiceFrame f = answer(r.id, code::Recovered);
    f.lastRequest = s.lastRequest;
    link.send(0, rooms::frameBody(f));
    // Frames up to r.seq are dropped and the rest sent in order: with 5 to 9 kept and r.seq at 6,
    // frames 7 to 9 go out again.
    s.resendAfter(r.seq);
}

// The link is detached first, so end() does not close it before the answer is sent; after end()
// the session no longer exists.
void SessionRegistry::disconnect(Session& s, Link& link, std::uint64_t requestId) {
    link.session = nullptr;
    s.link.reset();
    link.send(0, rooms::frameBody(answer(requestId, code::Ok)));
    end(s, "");
    link.close("disconnected");
}

void SessionRegistry::linkClosed(Link& link) {
    Session* s = link.session;
    if (!s) return;
    link.session = nullptr;
    // Only the link the session now uses may start its expiry.
    if (s->link.get() != &link) return;
    s->link.reset();
    s->droppedAt = scheduler_.now();
    scheduler_.cancel(s->expiry);
    if (stopping_) return;
    const std::string id = s->id;
    // The action finds the session by id; a recovery in time cancels the timer through s.expiry.
    s->expiry = scheduler_.after(Millis{settings_.recoverySeconds} * 1000, [this, id] {
        Session* gone = find(id);
        if (!gone) return;
        gone->expiry = 0;
        spdlog::info("session of user {} ended: the link was not back in time", gone->user);
        end(*gone, "");
    });
}

// The reference is dead on return. ending_ runs first, while the session can still be found and
// any link is still attached; then both timers are cancelled, so neither fires for it.
void SessionRegistry::end(Session& s, const std::string& why) {
    ending_(s);
    scheduler_.cancel(s.expiry);
    scheduler_.cancel(s.tokenCheck);
    if (s.link) {
        // Cleared first, so a linkClosed that follows this close finds no session.
        s.link->session = nullptr;
        s.link->close(why.empty() ? "session ended" : why);
        s.link.reset();
    }
    if (auto u = byUser_.find(s.user); u != byUser_.end() && u->second == &s) byUser_.erase(u);
    const std::string id = s.id; // the key outlives the session it names
    sessions_.erase(id);
}

} // namespace talvine::arena
