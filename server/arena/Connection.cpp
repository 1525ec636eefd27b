/*
 * Carries one client from a raw TCP socket through the HTTP upgrade to a stream of WebSocket text
 * frames. start() reads the upgrade request, handshake() answers it, and read() then keeps one
 * read under way, handing a frame to the room service before asking for the next. Outgoing frames
 * are built by hand in send() and queued on the LinkStream below the WebSocket, while the closing
 * frame is left to Beast. Read errors, refusals and closes end in finish(), which takes effect
 * once. Pending reads and writes hold a shared_ptr to the connection, so it outlives them.
 */
#include "arena/Connection.h"

#include <array>
#include <string_view>

#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <spdlog/spdlog.h>

#include "arena/RoomService.h"
#include "protocol/rooms/RoomFrames.h"

namespace talvine::arena {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace http = beast::http;

Connection::Connection(boost::asio::ip::tcp::socket socket, RoomService& service, const Settings& settings)
    : ws_(std::move(socket)), service_(service), settings_(settings) {
    const std::size_t maxFrameBytes = settings.maxFrameBytes;
    // A request head over 8 KiB fails the read in start(), which ends the connection.
    upgrade_.header_limit(8 * 1024);
    boost::system::error_code ec;
    // The peer may be gone already; with the error code this does not throw, and the address
    // becomes "?".
    auto endpoint = beast::get_lowest_layer(ws_).remote_endpoint(ec);
    address_ = ec ? std::string("?") : endpoint.address().to_string();
    ws_.read_message_max(maxFrameBytes);
    ws_.auto_fragment(false);
    beast::get_lowest_layer(ws_).set_option(boost::asio::ip::tcp::no_delay(true), ec);
}

void Connection::start() {
    // weak_from_this() is empty until a shared_ptr owns the object, so this cannot move into the
    // constructor.
    ws_.next_layer().attach(weak_from_this(), [this](const beast::error_code&) { finish(); });
    // Pings (and pongs) count as signs of life for the idle limit.
    ws_.control_callback([this](websocket::frame_type, beast::string_view) { service_.heard(*this); });
    http::async_read(ws_.next_layer(), buffer_, upgrade_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                         if (ec || self->closing) return self->finish();
                         self->handshake();
                     });
}

void Connection::handshake() {
    const auto& request = upgrade_.get();
    const auto origin = request[http::field::origin];
    // A request that is no WebSocket upgrade skips the Origin check and fails in async_accept
    // instead.
    if (websocket::is_upgrade(request) && !settings_.allowsOrigin(std::string_view(origin.data(), origin.size()))) {
        spdlog::info("refused a browser's link from {}: its page is not among allowed_origins", address_);
        // Held by the callback too, since the reply must live until the write is done.
        auto reply = std::make_shared<http::response<http::string_body>>(http::status::forbidden, request.version());
        reply->set(http::field::content_type, "text/plain");
        reply->body() = "This page may not connect to the arena.";
        reply->keep_alive(false);
        reply->prepare_payload();
        http::async_write(ws_.next_layer(), *reply,
                          [self = shared_from_this(), reply](beast::error_code, std::size_t) { self->finish(); });
        return;
    }
    buffer_.consume(buffer_.size());
    ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
        if (ec || self->closing) return self->finish();
        self->service_.opened(*self);
        self->read();
    });
}

void Connection::read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) {
            // An oversized frame is reported to the service as a refusal; other errors, the peer's
            // own closing included, go straight to finish().
            if (ec == websocket::error::message_too_big) {
                self->service_.refused(*self, "a frame is at most the size limit");
                self->close("frame too big");
            }
            return self->finish();
        }
        if (!self->ws_.got_text()) {
            self->buffer_.consume(self->buffer_.size());
            self->service_.refused(*self, "frames are JSON text");
            self->close("binary frames are not accepted");
            return self->finish();
        }
        // The view points into buffer_, so it holds only until the consume below. received() may
        // end the connection, hence the check before reading on.
        const auto data = self->buffer_.data();
        self->service_.received(*self, std::string_view(static_cast<const char*>(data.data()), data.size()));
        self->buffer_.consume(self->buffer_.size());
        if (!self->finished_) self->read();
    });
}

void Connection::send(std::uint64_t seq, std::string_view body) {
    if (closeQueued_ || finished_) return;
    // A text frame as a server writes it (final, unmasked), its payload "{", the number, the body.
    std::array<char, 10 + protocol::rooms::maxOpening> head{};
    // The number is written at offset 10 and the header then put directly in front of it, so both
    // go out as one piece. A payload of 200 bytes takes the four-byte header: start is 6 and the
    // bytes are 0x81, 126, 0, 200.
    char* p = head.data() + 10; // room for the longest frame header in front
    p = protocol::rooms::writeOpening(seq, p);
    const std::size_t payload = static_cast<std::size_t>(p - (head.data() + 10)) + body.size();
    std::size_t start = 10;
    if (payload < 126) {
        start -= 2;
        head[start + 1] = static_cast<char>(payload);
    } else if (payload <= 0xFFFF) {
        start -= 4;
        head[start + 1] = 126;
        head[start + 2] = static_cast<char>(payload >> 8);
        head[start + 3] = static_cast<char>(payload & 0xFF);
    } else {
        start -= 10;
        head[start + 1] = 127;
        for (int i = 0; i < 8; ++i) head[start + 2 + i] = static_cast<char>((payload >> (8 * (7 - i))) & 0xFF);
    }
    head[start] = static_cast<char>(0x81); // FIN, text
    LinkStream& out = ws_.next_layer();
    out.write(std::string_view(head.data() + start, static_cast<std::size_t>(p - head.data()) - start));
    out.write(body);
}

void Connection::close(std::string_view reason) {
    if (closing || finished_) return;
    closing = true;
    if (!open) { // no WebSocket yet: just drop the socket
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).close(ignored);
        return finish();
    }
    // From here send() drops its frames, as no data frame may follow a closing frame.
    closeQueued_ = true;
    // The closing frame joins the outbox behind every frame already queued.
    const std::string_view said = reason.substr(0, 120);
    // A control frame holds at most 125 bytes, two of them the close code, so a reason cut to 120
    // bytes fits.
    ws_.async_close(
        websocket::close_reason(websocket::close_code::policy_error, beast::string_view(said.data(), said.size())),
        [self = shared_from_this()](beast::error_code) {
            beast::error_code ignored;
            beast::get_lowest_layer(self->ws_).close(ignored);
            self->finish();
        });
}

void Connection::abort() {
    finish();
}

void Connection::finish() {
    if (finished_) return;
    // Both flags are set before closed() runs, so a call back into close() or abort() from there
    // returns at once.
    finished_ = true;
    closing = true;
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).close(ignored);
    // Keeps this object alive until finish() returns, even if closed() lets go of the last other
    // reference.
    auto self = shared_from_this();
    service_.closed(*this);
}

} // namespace talvine::arena
