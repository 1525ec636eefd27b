#include "platform/desktop/rooms/WebSocketRoomClient.h"

#include <chrono>
#include <deque>
#include <map>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "platform/log/Log.h"
#include "protocol/messages/GameMessages.h"
#include "protocol/rooms/RoomFrames.h"

namespace talvine::rooms {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace code = protocol::rooms::code;
namespace op = protocol::rooms::op;
using tcp = asio::ip::tcp;
using protocol::rooms::Request;
using protocol::rooms::ServiceFrame;
using Clock = std::chrono::steady_clock;

namespace {
constexpr auto kReplyTimeout = std::chrono::seconds(15);
constexpr std::uint64_t kAckEvery = 16;
constexpr auto kAckAfter = std::chrono::milliseconds(100);
constexpr std::size_t kMaxKeptChats = 256; // chats kept for a resend until a later reply shows them seen
} // namespace

// Everything below runs on the worker thread, except the public operations, which post to it.
struct WebSocketRoomClient::Worker : std::enable_shared_from_this<Worker> {
    using Report = std::function<void(ListenerKind, std::function<void(RoomListener&)>)>;

    enum class State { Idle, Connecting, Connected, Recovering };
    struct Pending {
        Request request;
        bool sent = false;
    };

    explicit Worker(Report r) : report(std::move(r)) {}

    Report report;
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> guard{io.get_executor()};
    std::thread thread;

    bool initialized = false;
    std::string appKey, host;
    int port = 0;
    std::chrono::seconds allowance{120};

    State state = State::Idle;
    std::unique_ptr<websocket::stream<beast::tcp_stream>> ws;
    std::uint64_t link = 0; // which link the callbacks belong to
    beast::flat_buffer buffer;
    std::deque<std::string> writes;
    bool writing = false;

    std::string user, auth, session;
    std::uint64_t nextId = 1, connectId = 0, lastSeq = 0, acked = 0;
    std::map<std::uint64_t, Pending> pending; // requests without their reply yet, in id order
    std::string joinedRoom;                   // where chat goes
    Clock::time_point droppedAt{};
    int attempts = 0;
    asio::steady_timer retry{io}, ackTimer{io}, replyTimer{io};
    bool ackArmed = false;

    void start() {
        thread = std::thread([self = shared_from_this()] { self->io.run(); });
    }
    void stop() {
        asio::post(io, [self = shared_from_this()] {
            self->closeLink();
            self->retry.cancel();
            self->ackTimer.cancel();
            self->replyTimer.cancel();
            self->guard.reset();
        });
        if (thread.joinable()) thread.join();
    }

    void connection(std::uint8_t c) {
        report(ListenerKind::Connection, [c](RoomListener& l) { l.onConnection(c); });
    }

    // ------------------------------------------------------------ the link

    void closeLink() {
        ++link;
        writes.clear();
        writing = false;
        if (ws) {
            beast::error_code ignored;
            beast::get_lowest_layer(*ws).socket().close(ignored);
            ws.reset();
        }
    }

    // Opens a fresh link and runs then(ok) on the worker thread.
    void open(std::function<void(bool)> then) {
        closeLink();
        const std::uint64_t mine = link;
        ws = std::make_unique<websocket::stream<beast::tcp_stream>>(io);
        ws->read_message_max(protocol::rooms::MaxFrameBytes * 4);
        websocket::stream_base::timeout t{};
        t.handshake_timeout = std::chrono::seconds(10);
        t.idle_timeout = std::chrono::seconds(30); // pings the service halfway; no answer drops the link
        t.keep_alive_pings = true;
        ws->set_option(t);
        auto resolver = std::make_shared<tcp::resolver>(io);
        auto self = shared_from_this();
        resolver->async_resolve(
            host, std::to_string(port),
            [self, resolver, mine, then](beast::error_code ec, tcp::resolver::results_type r) {
                if (mine != self->link) return;
                if (ec) return then(false);
                beast::get_lowest_layer(*self->ws).expires_after(std::chrono::seconds(10));
                beast::get_lowest_layer(*self->ws).async_connect(r, [self, mine, then](beast::error_code e2, auto) {
                    if (mine != self->link) return;
                    if (e2) return then(false);
                    beast::get_lowest_layer(*self->ws).expires_never();
                    beast::error_code ignored;
                    beast::get_lowest_layer(*self->ws).socket().set_option(tcp::no_delay(true), ignored);
                    self->ws->async_handshake(self->host, "/", [self, mine, then](beast::error_code e3) {
                        if (mine != self->link) return;
                        if (e3) return then(false);
                        self->read(mine);
                        then(true);
                    });
                });
            });
    }

    void read(std::uint64_t mine) {
        ws->async_read(buffer, [self = shared_from_this(), mine](beast::error_code ec, std::size_t) {
            if (mine != self->link) return;
            if (ec) return self->lost();
            std::string text = beast::buffers_to_string(self->buffer.data());
            self->buffer.consume(self->buffer.size());
            self->received(text);
            if (mine == self->link) self->read(mine);
        });
    }

    void write(std::string frame) {
        if (!ws) return;
        writes.push_back(std::move(frame));
        if (!writing) flush();
    }
    void flush() {
        if (writes.empty() || !ws) {
            writing = false;
            return;
        }
        writing = true;
        auto frame = std::make_shared<std::string>(std::move(writes.front()));
        writes.pop_front();
        const std::uint64_t mine = link;
        ws->async_write(asio::buffer(*frame),
                        [self = shared_from_this(), frame, mine](beast::error_code ec, std::size_t) {
                            if (mine != self->link) return;
                            if (ec) return self->lost();
                            self->flush();
                        });
    }

    // The link failed: recover the session, or report the connection lost for good.
    void lost() {
        const State was = state;
        closeLink();
        replyTimer.cancel();
        if (was == State::Connecting) {
            state = State::Idle;
            failAll(code::ConnectionError);
            return connection(code::ConnectionError);
        }
        if (was == State::Connected) {
            if (session.empty() || allowance.count() <= 0) return end(code::ConnectionError);
            state = State::Recovering;
            droppedAt = Clock::now();
            attempts = 0;
            connection(code::Recoverable);
            return scheduleAttempt();
        }
        if (was == State::Recovering) {
            connection(code::Recoverable);
            scheduleAttempt();
        }
    }

    void end(std::uint8_t c) {
        closeLink();
        state = State::Idle;
        session.clear();
        failAll(code::ConnectionError);
        connection(c);
    }

    // ------------------------------------------------------------ connect and recover

    void connect() {
        if (state == State::Connected || state == State::Connecting) {
            if (state == State::Connected) connection(code::Ok);
            return;
        }
        retry.cancel();
        state = State::Connecting;
        session.clear();
        lastSeq = acked = 0;
        open([self = shared_from_this()](bool ok) {
            if (!ok) return self->lost();
            Request r;
            r.op = std::string(op::Connect);
            r.id = self->connectId = self->nextId++;
            r.user = self->user;
            r.auth = self->auth;
            r.key = self->appKey;
            self->write(protocol::rooms::encode(r));
            self->awaitReply();
        });
    }

    void awaitReply() {
        replyTimer.expires_after(kReplyTimeout);
        const std::uint64_t mine = link;
        replyTimer.async_wait([self = shared_from_this(), mine](beast::error_code ec) {
            if (!ec && mine == self->link) self->lost();
        });
    }

    void scheduleAttempt() {
        if (Clock::now() - droppedAt >= allowance) return end(code::ConnectionError);
        const auto wait = std::chrono::milliseconds(std::min(5000, 500 << std::min(attempts++, 4)));
        retry.expires_after(wait);
        retry.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (!ec) self->attempt();
        });
    }

    void attempt() {
        if (state != State::Recovering) return;
        if (Clock::now() - droppedAt >= allowance) return end(code::ConnectionError);
        open([self = shared_from_this()](bool ok) {
            if (!ok) return self->lost();
            Request r;
            r.op = std::string(op::Recover);
            r.id = self->connectId = self->nextId++;
            r.session = self->session;
            r.seq = self->lastSeq;
            self->write(protocol::rooms::encode(r));
            self->awaitReply();
        });
    }

    void recover() {
        if (state == State::Connected) return connection(code::Recovered);
        if (state == State::Recovering) {
            retry.cancel();
            return attempt();
        }
        if (state == State::Idle) connection(code::ConnectionError);
    }

    // ------------------------------------------------------------ requests

    void request(Request r) {
        if (state == State::Idle || state == State::Connecting) return fail(r, code::ConnectionError);
        r.id = nextId++;
        if (r.op == op::Chat && pending.size() > kMaxKeptChats) // an accepted chat gets no reply
            for (auto c = pending.begin(); c != pending.end(); ++c)
                if (c->second.request.op == op::Chat) {
                    pending.erase(c);
                    break;
                }
        Pending& p = pending[r.id];
        p.request = r;
        if (state == State::Connected) {
            p.sent = true;
            write(protocol::rooms::encode(r));
        } // while recovering it goes out once the session is back
    }

    void chat(const std::string& text) {
        std::uint8_t refused = code::Ok;
        if (state != State::Connected)
            refused = code::ConnectionError;
        else if (text.empty() || protocol::messages::utf16Length(text) > protocol::rooms::MaxChatUnits)
            refused = code::BadRequest;
        else if (joinedRoom.empty())
            refused = code::NotFound;
        if (refused != code::Ok) {
            return report(ListenerKind::Chat, [refused](RoomListener& l) { l.onChatSent(refused); });
        }
        Request r;
        r.op = std::string(op::Chat);
        r.room = joinedRoom;
        r.text = text;
        request(std::move(r));
        report(ListenerKind::Chat, [](RoomListener& l) { l.onChatSent(code::Ok); });
    }

    void fail(const Request& r, std::uint8_t c) {
        RoomOutcome o;
        o.result = c;
        o.room.id = r.room;
        outcome(r.op, o);
    }
    void failAll(std::uint8_t c) {
        auto all = std::move(pending);
        pending.clear();
        for (auto& [id, p] : all)
            if (p.request.op != op::Chat) fail(p.request, c);
    }

    void outcome(const std::string& what, const RoomOutcome& o) {
        if (what == op::Create)
            report(ListenerKind::Zone, [o](RoomListener& l) { l.onRoomCreated(o); });
        else if (what == op::Join || what == op::JoinProperties)
            report(ListenerKind::Room, [o](RoomListener& l) { l.onRoomJoined(o); });
        else if (what == op::Subscribe)
            report(ListenerKind::Room, [o](RoomListener& l) { l.onRoomSubscribed(o); });
        else if (what == op::Unsubscribe)
            report(ListenerKind::Room, [o](RoomListener& l) { l.onRoomUnsubscribed(o); });
        else if (what == op::Leave)
            report(ListenerKind::Room, [o](RoomListener& l) { l.onRoomLeft(o); });
        else if (what == op::Lobby)
            report(ListenerKind::Lobby, [c = o.result](RoomListener& l) { l.onLobbyJoined(c); });
        else if (what == op::Chat)
            report(ListenerKind::Chat, [c = o.result](RoomListener& l) { l.onChatSent(c); });
        else if (what == op::Disconnect)
            report(ListenerKind::Connection, [c = o.result](RoomListener& l) { l.onDisconnection(c); });
    }

    // ------------------------------------------------------------ frames from the service

    void received(const std::string& text) {
        auto f = protocol::rooms::decodeServiceFrame(text);
        if (!f) return log::warning("RoomClient: an unreadable frame from the room service was dropped");
        if (f->seq) {
            if (f->seq <= lastSeq) return; // already had it (sent again after a recovery)
            lastSeq = f->seq;
            acknowledgeSoon();
        }
        if (!f->isReply()) return event(*f);
        if (f->re == connectId && connectId) return connectReply(*f);
        auto it = pending.find(f->re);
        if (it == pending.end()) {
            if (f->code != code::Ok && !f->error.empty()) log::warning("RoomClient: refused: " + f->error);
            return;
        }
        Pending p = std::move(it->second);
        pending.erase(it);
        // Requests are carried out in order: every chat sent before this request has been seen.
        for (auto c = pending.begin(); c != pending.end() && c->first < f->re;)
            c = c->second.request.op == op::Chat ? pending.erase(c) : std::next(c);
        RoomOutcome o;
        o.result = f->code;
        if (f->room)
            o.room = *f->room;
        else
            o.room.id = p.request.room;
        if ((p.request.op == op::Join || p.request.op == op::JoinProperties) && f->code == code::Ok)
            joinedRoom = o.room.id;
        if (p.request.op == op::Leave && o.room.id == joinedRoom) joinedRoom.clear();
        outcome(p.request.op, o);
    }

    void connectReply(const ServiceFrame& f) {
        replyTimer.cancel();
        connectId = 0;
        if (state == State::Connecting) {
            if (f.code == code::Ok) {
                state = State::Connected;
                session = f.session;
            } else {
                closeLink();
                state = State::Idle;
            }
            return connection(f.code);
        }
        if (state != State::Recovering) return;
        if (f.code != code::Recovered) return end(code::ConnectionError);
        state = State::Connected;
        // Requests the service did not see before the drop, and those asked for meanwhile, in order.
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->first <= f.lastRequest && it->second.request.op == op::Chat) {
                it = pending.erase(it);
                continue;
            }
            if (it->first > f.lastRequest) {
                it->second.sent = true;
                write(protocol::rooms::encode(it->second.request));
            }
            ++it;
        }
        connection(code::Recovered);
    }

    void event(const ServiceFrame& f) {
        if (f.ev == protocol::rooms::event::Chat) {
            report(ListenerKind::Notification,
                   [sender = f.sender, text = f.text](RoomListener& l) { l.onChat(sender, text); });
        } else if (f.ev == protocol::rooms::event::RoomClosed) {
            if (f.roomId == joinedRoom) joinedRoom.clear();
            report(ListenerKind::Notification,
                   [room = f.roomId, reason = f.text](RoomListener& l) { l.onRoomClosed(room, reason); });
        }
    }

    void acknowledgeSoon() {
        if (lastSeq - acked >= kAckEvery) return acknowledge();
        if (ackArmed) return;
        ackArmed = true;
        ackTimer.expires_after(kAckAfter);
        ackTimer.async_wait([self = shared_from_this()](beast::error_code ec) {
            self->ackArmed = false;
            if (!ec) self->acknowledge();
        });
    }
    void acknowledge() {
        if (lastSeq == acked || state != State::Connected) return;
        Request r;
        r.op = std::string(op::Ack);
        r.seq = acked = lastSeq;
        write(protocol::rooms::encode(r));
    }
};

WebSocketRoomClient::WebSocketRoomClient(std::weak_ptr<engine::MainQueue> mainQueue)
    : RoomClient(std::move(mainQueue)) {
    worker_ = std::make_shared<Worker>(
        [this](ListenerKind kind, std::function<void(RoomListener&)> call) { report(kind, std::move(call)); });
    worker_->start();
}

WebSocketRoomClient::~WebSocketRoomClient() {
    worker_->stop();
}

void WebSocketRoomClient::initialize(const std::string& appKey, const std::string& host, int port) {
    asio::post(worker_->io, [w = worker_, appKey, host, port] {
        if (w->initialized) return;
        w->initialized = true;
        w->appKey = appKey;
        w->host = host;
        w->port = port;
    });
}

void WebSocketRoomClient::setRecoveryAllowance(int seconds) {
    asio::post(worker_->io, [w = worker_, seconds] { w->allowance = std::chrono::seconds(std::max(0, seconds)); });
}

void WebSocketRoomClient::connect(const std::string& userName, const std::string& authData) {
    asio::post(worker_->io, [w = worker_, userName, authData] {
        if (!w->initialized || w->host.empty() || w->port <= 0 || w->port > 65535)
            return w->connection(code::ClientFailure);
        if (w->state == Worker::State::Connected && w->user != userName) w->end(code::ConnectionError);
        w->user = userName;
        w->auth = authData;
        w->connect();
    });
}

namespace {
Request named(std::string_view what, const std::string& room = {}) {
    Request r;
    r.op = std::string(what);
    r.room = room;
    return r;
}
} // namespace

void WebSocketRoomClient::joinLobby() {
    asio::post(worker_->io, [w = worker_] { w->request(named(op::Lobby)); });
}

void WebSocketRoomClient::createRoom(const std::string& name, const std::string& owner, int maxUsers,
                                     const std::optional<Properties>& properties) {
    Request r = named(op::Create);
    r.name = name;
    r.owner = owner;
    r.maxUsers = maxUsers;
    if (properties) {
        r.properties = *properties;
        r.hasProperties = true;
    }
    asio::post(worker_->io, [w = worker_, r] { w->request(r); });
}

void WebSocketRoomClient::joinRoom(const std::string& roomId) {
    asio::post(worker_->io, [w = worker_, r = named(op::Join, roomId)] { w->request(r); });
}

void WebSocketRoomClient::joinRoomWithProperties(const std::optional<Properties>& properties) {
    Request r = named(op::JoinProperties);
    if (properties) {
        r.properties = *properties;
        r.hasProperties = true;
    }
    asio::post(worker_->io, [w = worker_, r] { w->request(r); });
}

void WebSocketRoomClient::subscribeRoom(const std::string& roomId) {
    asio::post(worker_->io, [w = worker_, r = named(op::Subscribe, roomId)] { w->request(r); });
}

void WebSocketRoomClient::unsubscribeRoom(const std::string& roomId) {
    asio::post(worker_->io, [w = worker_, r = named(op::Unsubscribe, roomId)] { w->request(r); });
}

void WebSocketRoomClient::leaveRoom(const std::string& roomId) {
    asio::post(worker_->io, [w = worker_, r = named(op::Leave, roomId)] { w->request(r); });
}

void WebSocketRoomClient::sendChat(const std::string& text) {
    asio::post(worker_->io, [w = worker_, text] { w->chat(text); });
}

void WebSocketRoomClient::recoverConnection() {
    asio::post(worker_->io, [w = worker_] { w->recover(); });
}

void WebSocketRoomClient::disconnect() {
    asio::post(worker_->io, [w = worker_] {
        if (w->state == Worker::State::Connected) {
            Request r = named(op::Disconnect);
            r.id = w->nextId++;
            w->write(protocol::rooms::encode(r));
        }
        // Let the disconnect go out, then close.
        w->state = Worker::State::Idle;
        w->session.clear();
        w->pending.clear();
        w->retry.cancel();
        auto later = std::make_shared<asio::steady_timer>(w->io, std::chrono::milliseconds(100));
        const std::uint64_t mine = w->link;
        later->async_wait([w, later, mine](beast::error_code) {
            if (mine == w->link) w->closeLink();
        });
    });
}

void WebSocketRoomClient::dropLinkForTests() {
    asio::post(worker_->io, [w = worker_] {
        if (w->ws) {
            beast::error_code ignored;
            beast::get_lowest_layer(*w->ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
        }
    });
}

} // namespace talvine::rooms
