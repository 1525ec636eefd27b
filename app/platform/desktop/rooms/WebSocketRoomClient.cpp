/*
 * Runs a room session on one thread and gives it a WebSocket to talk through. The client's calls
 * are queued to the worker's io_context and take effect in the order they were posted. The session
 * drives the link through open, send and close; the link's completions go back into it as
 * linkOpened, frameReceived or linkLost. Socket, write queue and counters need no lock, because
 * they are used on the worker thread alone.
 */
#include "platform/desktop/rooms/WebSocketRoomClient.h"

#include <chrono>
#include <deque>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "platform/rooms/RoomSession.h"
#include "protocol/rooms/RoomProtocol.h"

namespace talvine::rooms {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// The link: one WebSocket at a time, its frames handed to the session. Everything runs on the worker
// thread; a callback of a link that has been closed since does nothing.
struct WebSocketRoomClient::Worker : std::enable_shared_from_this<Worker>, RoomSession::Link {
    explicit Worker(RoomSession::Report report)
        : session(*this, std::move(report), [] { return RoomSession::Clock::now(); }) {}

    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> guard{io.get_executor()};
    std::thread thread;
    RoomSession session;

    std::unique_ptr<websocket::stream<beast::tcp_stream>> ws;
    bool ready = false;     // the handshake is done
    std::uint64_t link = 0; // which link the callbacks belong to
    beast::flat_buffer buffer;
    std::deque<std::string> writes;
    bool writing = false;
    asio::steady_timer timer{io}; // the session's next timer
    std::uint64_t armed = 0;      // which arming of it is current

    // Not part of the constructor, because shared_from_this needs a shared_ptr that already owns
    // the worker. The thread's copy keeps the worker alive while io runs.
    void start() {
        thread = std::thread([self = shared_from_this()] { self->io.run(); });
    }
    // Posts the teardown so that socket and timer are touched on their own thread, then waits for
    // it. With the guard gone, run returns once the remaining handlers have come in; they find
    // outdated numbers and do nothing.
    void stop() {
        asio::post(io, [self = shared_from_this()] {
            self->close();
            ++self->armed;
            self->timer.cancel();
            self->guard.reset();
        });
        if (thread.joinable()) thread.join();
    }

    // Runs a call into the session, then sets the timer to the session's next one.
    void feed(const std::function<void(RoomSession&)>& call) {
        call(session);
        // Any call may move or clear the session's timer, so it is read again each time.
        arm();
    }
    void arm() {
        const auto next = session.nextTimer();
        // Cancelling can't recall a handler already queued as a success, so each arming has a
        // number: after arming 5 replaces 4, the handler holding 4 does nothing.
        const std::uint64_t mine = ++armed;
        if (!next) {
            timer.cancel();
            return;
        }
        timer.expires_at(*next);
        timer.async_wait([self = shared_from_this(), mine](beast::error_code ec) {
            if (!ec && mine == self->armed) self->feed([](RoomSession& s) { s.runTimers(); });
        });
    }

    // ------------------------------------------------------------ RoomSession::Link

    void close() override {
        // Outdates the callbacks of the link being closed. As those return before they reach
        // flush, writing must be cleared here, or the next link would queue its frames and never
        // send them.
        ++link;
        ready = false;
        writes.clear();
        writing = false;
        if (ws) {
            beast::error_code ignored;
            beast::get_lowest_layer(*ws).socket().close(ignored);
            ws.reset();
        }
    }

    // Each link gets a new number through close: if one open runs as 4, the next runs as 5 or
    // later, and whatever still completes for 4 is dropped. Lookup, connection and handshake
    // follow one another, and a failure in any of them reaches the session as linkLost.
    void open(const std::string& host, int port) override {
        close();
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
        auto failed = [self, mine] {
            if (mine == self->link) self->feed([](RoomSession& s) { s.linkLost(); });
        };
        resolver->async_resolve(
            host, std::to_string(port),
            [self, resolver, mine, host, failed](beast::error_code ec, tcp::resolver::results_type r) {
                if (mine != self->link) return;
                if (ec) return failed();
                beast::get_lowest_layer(*self->ws).expires_after(std::chrono::seconds(10));
                beast::get_lowest_layer(*self->ws).async_connect(
                    r, [self, mine, host, failed](beast::error_code e2, auto) {
                        if (mine != self->link) return;
                        if (e2) return failed();
                        // The WebSocket's own timeouts take over from here; the 10 second limit on
                        // the connection would otherwise still be running and could cut the link.
                        beast::get_lowest_layer(*self->ws).expires_never();
                        beast::error_code ignored;
                        beast::get_lowest_layer(*self->ws).socket().set_option(tcp::no_delay(true), ignored);
                        self->ws->async_handshake(host, "/", [self, mine, failed](beast::error_code e3) {
                            if (mine != self->link) return;
                            if (e3) return failed();
                            // Set before linkOpened, as send drops frames until then and the
                            // session may send from that call.
                            self->ready = true;
                            self->read(mine);
                            self->feed([](RoomSession& s) { s.linkOpened(); });
                        });
                    });
            });
    }

    void send(std::string frame) override {
        // A frame sent with no open link is dropped, not kept for the next one.
        if (!ws || !ready) return;
        writes.push_back(std::move(frame));
        if (!writing) flush();
    }

    // ------------------------------------------------------------ Beast

    void read(std::uint64_t mine) {
        ws->async_read(buffer, [self = shared_from_this(), mine](beast::error_code ec, std::size_t) {
            if (mine != self->link) return;
            if (ec) return self->feed([](RoomSession& s) { s.linkLost(); });
            std::string text = beast::buffers_to_string(self->buffer.data());
            self->buffer.consume(self->buffer.size());
            self->feed([&text](RoomSession& s) { s.frameReceived(text); });
            // The session may have closed or replaced the link while handling the frame; a new
            // link starts its own read.
            if (mine == self->link) self->read(mine);
        });
    }

    // Sends one frame at a time, as the stream allows a single write in progress. With A and B
    // sent in a row, A goes out and B waits in writes; A's completion sends B, and B's finds the
    // queue empty and clears writing.
    void flush() {
        if (writes.empty() || !ws) {
            writing = false;
            return;
        }
        writing = true;
        // Shared with the handler, because async_write reads the bytes until it completes.
        auto frame = std::make_shared<std::string>(std::move(writes.front()));
        writes.pop_front();
        const std::uint64_t mine = link;
        ws->async_write(asio::buffer(*frame),
                        [self = shared_from_this(), frame, mine](beast::error_code ec, std::size_t) {
                            if (mine != self->link) return;
                            if (ec) return self->feed([](RoomSession& s) { s.linkLost(); });
                            self->flush();
                        });
    }
};

WebSocketRoomClient::WebSocketRoomClient(std::weak_ptr<engine::MainQueue> mainQueue)
    : RoomClient(std::move(mainQueue)) {
    // The reports come on the worker thread and use this, which stays valid because the destructor
    // joins that thread.
    worker_ = std::make_shared<Worker>(
        [this](ListenerKind kind, std::function<void(RoomListener&)> call) { report(kind, std::move(call)); });
    worker_->start();
}

WebSocketRoomClient::~WebSocketRoomClient() {
    worker_->stop();
}

// The call runs later, so the methods below capture their arguments by value; a reference could be
// gone by then.
void WebSocketRoomClient::onWorker(std::function<void(RoomSession&)> call) {
    asio::post(worker_->io, [w = worker_, call = std::move(call)] { w->feed(call); });
}

void WebSocketRoomClient::initialize(const std::string& appKey, const std::string& host, int port) {
    onWorker([=](RoomSession& s) { s.initialize(appKey, host, port); });
}

void WebSocketRoomClient::setRecoveryAllowance(int seconds) {
    onWorker([=](RoomSession& s) { s.setRecoveryAllowance(seconds); });
}

void WebSocketRoomClient::connect(const std::string& userName, const std::string& authData) {
    onWorker([=](RoomSession& s) { s.connect(userName, authData); });
}

void WebSocketRoomClient::joinLobby() {
    onWorker([](RoomSession& s) { s.joinLobby(); });
}

void WebSocketRoomClient::createRoom(const std::string& name, const std::string& owner, int maxUsers,
                                     const std::optional<Properties>& properties) {
    onWorker([=](RoomSession& s) { s.createRoom(name, owner, maxUsers, properties); });
}

void WebSocketRoomClient::joinRoom(const std::string& roomId) {
    onWorker([=](RoomSession& s) { s.joinRoom(roomId); });
}

void WebSocketRoomClient::joinRoomWithProperties(const std::optional<Properties>& properties) {
    onWorker([=](RoomSession& s) { s.joinRoomWithProperties(properties); });
}

void WebSocketRoomClient::subscribeRoom(const std::string& roomId) {
    onWorker([=](RoomSession& s) { s.subscribeRoom(roomId); });
}

void WebSocketRoomClient::unsubscribeRoom(const std::string& roomId) {
    onWorker([=](RoomSession& s) { s.unsubscribeRoom(roomId); });
}

void WebSocketRoomClient::leaveRoom(const std::string& roomId) {
    onWorker([=](RoomSession& s) { s.leaveRoom(roomId); });
}

void WebSocketRoomClient::sendChat(const std::string& text) {
    onWorker([=](RoomSession& s) { s.sendChat(text); });
}

void WebSocketRoomClient::recoverConnection() {
    onWorker([](RoomSession& s) { s.recoverConnection(); });
}

void WebSocketRoomClient::disconnect() {
    onWorker([](RoomSession& s) { s.disconnect(); });
}

void WebSocketRoomClient::dropLinkForTests() {
    // shutdown leaves the link's number unchanged, so the pending read fails as the current link's
    // and reports linkLost. Worker::close would outdate that read, and the session would hear
    // nothing.
    asio::post(worker_->io, [w = worker_] {
        if (w->ws) {
            beast::error_code ignored;
            beast::get_lowest_layer(*w->ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
        }
    });
}

} // namespace talvine::rooms
