#include "arena/Connection.h"

#include <charconv>
#include <string_view>

#include <boost/asio/buffer.hpp>
#include <boost/beast/websocket.hpp>

#include "arena/RoomService.h"

namespace talvine::arena {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

Connection::Connection(boost::asio::ip::tcp::socket socket, RoomService& service, std::size_t maxFrameBytes)
    : ws_(std::move(socket)), service_(service) {
    boost::system::error_code ec;
    auto endpoint = beast::get_lowest_layer(ws_).remote_endpoint(ec);
    address_ = ec ? std::string("?") : endpoint.address().to_string();
    ws_.read_message_max(maxFrameBytes);
    ws_.auto_fragment(false);
    beast::get_lowest_layer(ws_).set_option(boost::asio::ip::tcp::no_delay(true), ec);
}

void Connection::start() {
    // Pings (and pongs) count as signs of life for the idle limit.
    ws_.control_callback([this](websocket::frame_type, beast::string_view) { service_.heard(*this); });
    ws_.async_accept([self = shared_from_this()](beast::error_code ec) {
        if (ec || self->closing) return self->finish();
        self->service_.opened(*self);
        self->read();
    });
}

void Connection::read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) {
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
        const auto data = self->buffer_.data();
        self->service_.received(*self, std::string_view(static_cast<const char*>(data.data()), data.size()));
        self->buffer_.consume(self->buffer_.size());
        if (!self->finished_) self->read();
    });
}

void Connection::send(std::uint64_t seq, std::shared_ptr<const std::string> body) {
    if (closeQueued_ || finished_) return;
    Outgoing& out = queue_.emplace_back();
    out.head[0] = '{';
    out.headSize = 1;
    if (seq) {
        constexpr std::string_view key = "\"seq\":";
        char* p = out.head.data() + 1;
        p = std::copy(key.begin(), key.end(), p);
        p = std::to_chars(p, out.head.data() + out.head.size(), seq).ptr;
        *p++ = ',';
        out.headSize = static_cast<std::size_t>(p - out.head.data());
    }
    out.body = std::move(body);
    if (!writing_) write();
}

void Connection::write() {
    if (finished_) return;
    if (queue_.empty()) {
        writing_ = false;
        if (closeQueued_) {
            writing_ = true;
            ws_.async_close(websocket::close_reason(websocket::close_code::policy_error, reason_),
                            [self = shared_from_this()](beast::error_code) {
                                beast::error_code ignored;
                                beast::get_lowest_layer(self->ws_).close(ignored);
                                self->finish();
                            });
        }
        return;
    }
    writing_ = true;
    // The queue keeps the frame (a deque's front stays put while more are queued behind it).
    const Outgoing& out = queue_.front();
    const std::array<boost::asio::const_buffer, 2> frame{boost::asio::buffer(out.head.data(), out.headSize),
                                                         boost::asio::buffer(*out.body)};
    ws_.text(true);
    ws_.async_write(frame, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        self->queue_.pop_front();
        if (ec) {
            self->queue_.clear();
            beast::error_code ignored;
            beast::get_lowest_layer(self->ws_).close(ignored);
            return self->finish();
        }
        self->write();
    });
}

void Connection::close(std::string_view reason) {
    if (closing || finished_) return;
    closing = true;
    reason_ = std::string(reason.substr(0, 120));
    if (!open) { // no WebSocket yet: just drop the socket
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).close(ignored);
        return finish();
    }
    closeQueued_ = true;
    if (!writing_) write();
}

void Connection::abort() {
    finish();
}

void Connection::finish() {
    if (finished_) return;
    finished_ = true;
    closing = true;
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).close(ignored);
    auto self = shared_from_this();
    service_.closed(*this);
}

} // namespace talvine::arena
