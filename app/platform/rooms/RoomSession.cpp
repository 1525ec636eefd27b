/*
 * Runs the room-service session as a state machine driven by the client's operations, link events,
 * received frames and timers. Most operations become numbered requests held in pending_ until a
 * reply with the same id turns them into a report; chats are reported at once and held only for a
 * resend. When a connected link drops, the session keeps its id, last frame number and pending
 * requests, reopens the link with growing waits and resends what the service had not seen. If
 * recovery fails, it returns to Idle and reports the waiting requests as failed.
 */
#include "platform/rooms/RoomSession.h"

#include <algorithm>

#include "platform/log/Log.h"
#include "protocol/messages/GameMessages.h"

namespace talvine::rooms {

namespace code = protocol::rooms::code;
namespace op = protocol::rooms::op;

namespace {
protocol::rooms::Request named(std::string_view what, const std::string& room = {}) {
    protocol::rooms::Request r;
    r.op = std::string(what);
    r.room = room;
    return r;
}

void withProperties(protocol::rooms::Request& r, const std::optional<Properties>& properties) {
    if (!properties) return;
    r.properties = *properties;
    // The flag keeps an empty set of properties apart from none given at all.
    r.hasProperties = true;
}
} // namespace

// The link is held by reference, so it must outlive the session.
RoomSession::RoomSession(Link& link, Report report, std::function<Clock::time_point()> now)
    : link_(link), report_(std::move(report)), now_(std::move(now)) {}

void RoomSession::connection(std::uint8_t c) {
    report_(ListenerKind::Connection, [c](RoomListener& l) { l.onConnection(c); });
}

// ------------------------------------------------------------ the link

void RoomSession::openLink() {
    // Timers of the previous link must not act on the new one: a connect within 100 ms of a
    // disconnect would otherwise be closed by the old closeDue_.
    replyDue_.reset();
    closeDue_.reset();
    link_.open(host_, port_);
}

void RoomSession::closeLink() {
    replyDue_.reset();
    closeDue_.reset();
    link_.close();
}

void RoomSession::linkOpened() {
    // In Idle nothing is sent, as when a disconnect came while the link was still opening.
    if (state_ == State::Connecting || state_ == State::Recovering) sendOpening();
}

void RoomSession::linkLost() {
    lost();
}

// The link failed: recover the session, or report the connection lost for good.
void RoomSession::lost() {
    // Reached from a dropped link and from a reply timeout alike. A first connect is not retried;
    // an established session is recovered only if it has a session id and a positive allowance; a
    // failed recovery attempt reports Recoverable again and books the next one.
    const State was = state_;
    closeLink();
    if (was == State::Connecting) {
        state_ = State::Idle;
        failAll(code::ConnectionError);
        return connection(code::ConnectionError);
    }
    if (was == State::Connected) {
        if (session_.empty() || allowance_.count() <= 0) return end(code::ConnectionError);
        state_ = State::Recovering;
        droppedAt_ = now_();
        attempts_ = 0;
        connection(code::Recoverable);
        return scheduleAttempt();
    }
    if (was == State::Recovering) {
        connection(code::Recoverable);
        scheduleAttempt();
    }
}

// Ends the session for good. The state is already Idle when the reports go out, and failed
// requests are reported before the connection result.
void RoomSession::end(std::uint8_t c) {
    closeLink();
    state_ = State::Idle;
    session_.clear();
    failAll(code::ConnectionError);
    connection(c);
}

// ------------------------------------------------------------ connect and recover

void RoomSession::initialize(const std::string& appKey, const std::string& host, int port) {
    if (initialized_) return;
    initialized_ = true;
    appKey_ = appKey;
    host_ = host;
    port_ = port;
}

void RoomSession::setRecoveryAllowance(int seconds) {
    // A negative value becomes 0, which makes a dropped link final at once. The value is read at
    // each check, so a change also affects a recovery under way.
    allowance_ = std::chrono::seconds(std::max(0, seconds));
}

void RoomSession::connect(const std::string& userName, const std::string& authData) {
    if (!initialized_ || host_.empty() || port_ <= 0 || port_ > 65535) return connection(code::ClientFailure);
    // A session belongs to one user: another name ends it first, which fails its waiting requests,
    // and then connects afresh. The same name on a live session just gets Ok again.
    if (state_ == State::Connected && user_ != userName) end(code::ConnectionError);
    user_ = userName;
    auth_ = authData;
    if (state_ == State::Connected || state_ == State::Connecting) {
        if (state_ == State::Connected) connection(code::Ok);
        return;
    }
    retryDue_.reset();
    state_ = State::Connecting;
    session_.clear();
    // A new session numbers its frames afresh; with the old lastSeq_ kept, its first frames would
    // be dropped as repeats.
    lastSeq_ = acked_ = 0;
    openLink();
}

// The first frame on a fresh link: connect, or recover the session.
void RoomSession::sendOpening() {
    Request r;
    r.id = openingId_ = nextId_++;
    if (state_ == State::Connecting) {
        r.op = std::string(op::Connect);
        r.user = user_;
        r.auth = auth_;
        r.key = appKey_;
    } else {
        r.op = std::string(op::Recover);
        r.session = session_;
        // Tells the service the last numbered frame that arrived here.
        r.seq = lastSeq_;
    }
    link_.send(protocol::rooms::encode(r));
    // The timeout starts with this frame, not with the opening of the link, so a link that never
    // opens must be reported through linkLost().
    replyDue_ = now_() + kReplyTimeout;
}

void RoomSession::scheduleAttempt() {
    if (now_() - droppedAt_ >= allowance_) return end(code::ConnectionError);
    // The waits run 500, 1000, 2000 and 4000 ms, then stay at 5000, since 500 << 4 is 8000 and
    // gets capped.
    const auto wait = std::chrono::milliseconds(std::min(5000, 500 << std::min(attempts_++, 4)));
    retryDue_ = now_() + wait;
}

void RoomSession::attempt() {
    if (state_ != State::Recovering) return;
    // Checked again because the wait itself may use up the allowance: 118 s into an allowance of
    // 120 s, a 5 s wait ends at 123 s. An attempt already opened may still succeed after the
    // limit.
    if (now_() - droppedAt_ >= allowance_) return end(code::ConnectionError);
    openLink();
}

void RoomSession::recoverConnection() {
    if (state_ == State::Connected) return connection(code::Recovered);
    if (state_ == State::Recovering) {
        // Skips the rest of the wait. An attempt already in progress is replaced, as opening drops
        // the link in use, and attempts_ keeps its count, so later waits do not start over.
        retryDue_.reset();
        return attempt();
    }
    if (state_ == State::Idle) connection(code::ConnectionError);
}

void RoomSession::disconnect() {
    if (state_ == State::Connected) {
        Request r = named(op::Disconnect);
        r.id = nextId_++;
        link_.send(protocol::rooms::encode(r));
    }
    state_ = State::Idle;
    session_.clear();
    // Requests still waiting are dropped without a report.
    pending_.clear();
    retryDue_.reset();
    closeDue_ = now_() + kCloseAfterDisconnect;
}

// ------------------------------------------------------------ requests

void RoomSession::request(Request r) {
    // Reported as failed at once rather than held: only a connected or recovering session takes
    // requests.
    if (state_ == State::Idle || state_ == State::Connecting) return fail(r, code::ConnectionError);
    r.id = nextId_++;
    // The limit is compared with all waiting requests, not just chats. Above 256, each new chat
    // pushes out the oldest one kept, which was sent already but can then no longer be resent
    // after a drop.
    if (r.op == op::Chat && pending_.size() > kMaxKeptChats) // an accepted chat gets no reply
        for (auto c = pending_.begin(); c != pending_.end(); ++c)
            if (c->second.request.op == op::Chat) {
                pending_.erase(c);
                break;
            }
    Pending& p = pending_[r.id];
    p.request = r;
    if (state_ == State::Connected) {
        p.sent = true;
        link_.send(protocol::rooms::encode(r));
    } // while recovering it goes out once the session is back
}

void RoomSession::joinLobby() {
    request(named(op::Lobby));
}

void RoomSession::createRoom(const std::string& name, const std::string& owner, int maxUsers,
                             const std::optional<Properties>& properties) {
    Request r = named(op::Create);
    r.name = name;
    r.owner = owner;
    r.maxUsers = maxUsers;
    withProperties(r, properties);
    request(std::move(r));
}

void RoomSession::joinRoom(const std::string& roomId) {
    request(named(op::Join, roomId));
}

void RoomSession::joinRoomWithProperties(const std::optional<Properties>& properties) {
    Request r = named(op::JoinProperties);
    withProperties(r, properties);
    request(std::move(r));
}

void RoomSession::subscribeRoom(const std::string& roomId) {
    request(named(op::Subscribe, roomId));
}

void RoomSession::unsubscribeRoom(const std::string& roomId) {
    request(named(op::Unsubscribe, roomId));
}

void RoomSession::leaveRoom(const std::string& roomId) {
    request(named(op::Leave, roomId));
}

void RoomSession::sendChat(const std::string& text) {
    std::uint8_t refused = code::Ok;
    if (state_ != State::Connected)
        refused = code::ConnectionError;
    else if (!protocol::messages::fitsChat(text))
        refused = code::BadRequest;
    else if (joinedRoom_.empty())
        refused = code::NotFound;
    if (refused != code::Ok) return report_(ListenerKind::Chat, [refused](RoomListener& l) { l.onChatSent(refused); });
    Request r = named(op::Chat, joinedRoom_);
    r.text = text;
    request(std::move(r));
    // Ok here means only that the session accepted the text. If the service refuses it later, its
    // reply brings a second onChatSent with that code.
    report_(ListenerKind::Chat, [](RoomListener& l) { l.onChatSent(code::Ok); });
}

void RoomSession::fail(const Request& r, std::uint8_t c) {
    RoomOutcome o;
    o.result = c;
    o.room.id = r.room;
    outcome(r.op, o);
}

void RoomSession::failAll(std::uint8_t c) {
    // The map is emptied before any report, so nothing that follows can meet the old requests.
    // Chats are skipped because sendChat has already reported them.
    auto all = std::move(pending_);
    pending_.clear();
    for (auto& [id, p] : all)
        if (p.request.op != op::Chat) fail(p.request, c);
}

void RoomSession::outcome(const std::string& what, const RoomOutcome& o) {
    if (what == op::Create)
        report_(ListenerKind::Zone, [o](RoomListener& l) { l.onRoomCreated(o); });
    else if (what == op::Join || what == op::JoinProperties)
        report_(ListenerKind::Room, [o](RoomListener& l) { l.onRoomJoined(o); });
    else if (what == op::Subscribe)
        report_(ListenerKind::Room, [o](RoomListener& l) { l.onRoomSubscribed(o); });
    else if (what == op::Unsubscribe)
        report_(ListenerKind::Room, [o](RoomListener& l) { l.onRoomUnsubscribed(o); });
    else if (what == op::Leave)
        report_(ListenerKind::Room, [o](RoomListener& l) { l.onRoomLeft(o); });
    else if (what == op::Lobby)
        report_(ListenerKind::Lobby, [c = o.result](RoomListener& l) { l.onLobbyJoined(c); });
    else if (what == op::Chat)
        report_(ListenerKind::Chat, [c = o.result](RoomListener& l) { l.onChatSent(c); });
    else if (what == op::Disconnect)
        report_(ListenerKind::Connection, [c = o.result](RoomListener& l) { l.onDisconnection(c); });
}

// ------------------------------------------------------------ frames from the service

void RoomSession::frameReceived(std::string_view text) {
    auto f = protocol::rooms::decodeServiceFrame(text);
    if (!f) return log::warning("RoomClient: an unreadable frame from the room service was dropped");
    // Number 0 marks an unnumbered frame, which is neither checked for repeats nor acknowledged.
    if (f->seq) {
        if (f->seq <= lastSeq_) return; // already had it (sent again after a recovery)
        lastSeq_ = f->seq;
        acknowledgeSoon();
    }
    if (!f->isReply()) return event(*f);
    if (f->re == openingId_ && openingId_) return connectReply(*f);
    reply(*f);
}

void RoomSession::reply(const ServiceFrame& f) {
    auto it = pending_.find(f.re);
    if (it == pending_.end()) {
        // A reply can arrive for a request no longer kept, such as a chat pushed out at the limit;
        // a refusal then only reaches the log.
        if (f.code != code::Ok && !f.error.empty()) log::warning("RoomClient: refused: " + f.error);
        return;
    }
    Pending p = std::move(it->second);
    pending_.erase(it);
    // Requests are carried out in order: every chat sent before this request has been seen.
    for (auto c = pending_.begin(); c != pending_.end() && c->first < f.re;)
        c = c->second.request.op == op::Chat ? pending_.erase(c) : std::next(c);
    RoomOutcome o;
    o.result = f.code;
    if (f.room)
        o.room = *f.room;
    else
        o.room.id = p.request.room;
    // A join by properties names no room in its request, so the id must come from the room in the
    // reply.
    if ((p.request.op == op::Join || p.request.op == op::JoinProperties) && f.code == code::Ok) joinedRoom_ = o.room.id;
    if (p.request.op == op::Leave && o.room.id == joinedRoom_) joinedRoom_.clear();
    outcome(p.request.op, o);
}

void RoomSession::connectReply(const ServiceFrame& f) {
    replyDue_.reset();
    openingId_ = 0;
    if (state_ == State::Connecting) {
        if (f.code == code::Ok) {
            state_ = State::Connected;
            // Without a session id here, a later drop ends the connection instead of starting a
            // recovery.
            session_ = f.session;
        } else {
            closeLink();
            state_ = State::Idle;
        }
        return connection(f.code);
    }
    if (state_ != State::Recovering) return;
    if (f.code != code::Recovered) return end(code::ConnectionError);
    state_ = State::Connected;
    // Requests the service did not see before the drop, and those asked for meanwhile, in order.
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->first <= f.lastRequest && it->second.request.op == op::Chat) {
            it = pending_.erase(it);
            continue;
        }
        if (it->first > f.lastRequest) {
            it->second.sent = true;
            link_.send(protocol::rooms::encode(it->second.request));
        }
        ++it;
    }
    connection(code::Recovered);
}

void RoomSession::event(const ServiceFrame& f) {
    if (f.ev == protocol::rooms::event::Chat) {
        report_(ListenerKind::Notification,
                [sender = f.sender, text = f.text](RoomListener& l) { l.onChat(sender, text); });
    } else if (f.ev == protocol::rooms::event::RoomClosed) {
        // Until the next successful join, sendChat refuses with NotFound.
        if (f.roomId == joinedRoom_) joinedRoom_.clear();
        report_(ListenerKind::Notification,
                [room = f.roomId, reason = f.text](RoomListener& l) { l.onRoomClosed(room, reason); });
    } else if (f.ev == protocol::rooms::event::PropertiesUpdated) {
        report_(ListenerKind::Room,
                [room = f.room.value_or(RoomInfo{})](RoomListener& l) { l.onRoomPropertiesUpdated(room); });
    } else if (f.ev == protocol::rooms::event::PropertiesChanged) {
        // Listener calls may run after the frame is gone, so the lambda holds copies.
        report_(ListenerKind::Notification, [room = f.room.value_or(RoomInfo{}), f](RoomListener& l) {
            l.onUserChangedRoomProperties(room, f.sender, f.properties, f.locked);
        });
    }
}

void RoomSession::acknowledgeSoon() {
    if (lastSeq_ - acked_ >= kAckEvery) return acknowledge();
    // A timer already running is left alone; restarting it at each frame would let a steady stream
    // put the acknowledgement off.
    if (!ackDue_) ackDue_ = now_() + kAckAfter;
}

void RoomSession::acknowledge() {
    // While recovering nothing is sent: the recover request itself carries lastSeq_.
    if (lastSeq_ == acked_ || state_ != State::Connected) return;
    Request r;
    r.op = std::string(op::Ack);
    r.seq = acked_ = lastSeq_;
    link_.send(protocol::rooms::encode(r));
}

// ------------------------------------------------------------ timers

std::optional<RoomSession::Clock::time_point> RoomSession::nextTimer() const {
    std::optional<Clock::time_point> next;
    for (const auto* due : {&replyDue_, &retryDue_, &ackDue_, &closeDue_})
        if (*due && (!next || **due < *next)) next = **due;
    return next;
}

void RoomSession::runTimers() {
    // One at a time, earliest first: each may set or clear the others.
    for (;;) {
        const auto now = now_();
        std::optional<Clock::time_point>* due = nullptr;
        for (auto* t : {&replyDue_, &retryDue_, &ackDue_, &closeDue_})
            if (*t && **t <= now && (!due || **t < **due)) due = t;
        if (!due) return;
        // Cleared before its work runs: acknowledge() does not clear ackDue_, so left set it would
        // be due again each round and the loop would not end.
        due->reset();
        if (due == &replyDue_)
            lost();
        else if (due == &retryDue_)
            attempt();
        else if (due == &ackDue_)
            acknowledge();
        else
            closeLink();
    }
}

} // namespace talvine::rooms
