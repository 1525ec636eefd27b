/*
 * Opens, reads, writes and ends a WebSocket between two nodes. After connect or accept the owner
 * calls start, which begins the chain of reads; send queues frames and write drains them one at a
 * time. Read errors, write errors, limits and a finished close come together in end, which acts
 * once. The link's own handlers hold a shared_ptr to it, so it lives while an operation is
 * pending.
 */
#include "arena/InternalLink.h"

#include <chrono>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

namespace talvine::arena {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

InternalLink::InternalLink(Stream stream, std::string peer, const InternalLimits& limits)
    : ws_(std::move(stream)), peer_(std::move(peer)), limits_(limits) {
    ws_.read_message_max(limits_.maxFrameBytes);
    // Both ends take the server role's timeouts, so either side can notice a silent peer.
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
}

void InternalLink::connect(asio::io_context& io, const std::string& address, const std::string& secret,
                           const std::string& self, const InternalLimits& limits, Connected done) {
    // Split at the last colon: hosta:7001 gives host hosta and port 7001.
    const auto colon = address.rfind(':');
    if (colon == std::string::npos) return done(nullptr, "the address must be HOST:PORT");
    struct Attempt {
        Stream ws;
        tcp::resolver resolver;
        std::string host, port;
        explicit Attempt(asio::io_context& c) : ws(c), resolver(c) {}
    };
    // Shared by the handlers below, so the stream and resolver live until the last step ends.
    auto a = std::make_shared<Attempt>(io);
    a->host = address.substr(0, colon);
    a->port = address.substr(colon + 1);
    a->ws.set_option(websocket::stream_base::decorator([secret, self](websocket::request_type& req) {
        req.set(beast::http::field::authorization, "Bearer " + secret);
        req.set(kNodeHeader, self);
    }));
    auto fail = [done](const std::string& why) { done(nullptr, why); };
    a->resolver.async_resolve(a->host, a->port, [a, limits, done, fail](beast::error_code ec, auto results) {
        if (ec) return fail("cannot resolve: " + ec.message());
        // One deadline for the TCP connect and the WebSocket handshake together; it is not renewed
        // between them.
        beast::get_lowest_layer(a->ws).expires_after(std::chrono::seconds(limits.handshakeSeconds));
        beast::get_lowest_layer(a->ws).async_connect(results, [a, limits, done, fail](beast::error_code e, auto) {
            if (e) return fail("cannot connect: " + e.message());
            a->ws.async_handshake(a->host, std::string(kPath), [a, limits, done, fail](beast::error_code h) {
                if (h) return fail("refused: " + h.message());
                // The deadline must go, or it would cut the open link; the link's constructor sets
                // the WebSocket timeouts instead.
                beast::get_lowest_layer(a->ws).expires_never();
                done(std::make_shared<InternalLink>(std::move(a->ws), std::string(), limits), "");
            });
        });
    });
}

void InternalLink::accept(beast::http::request<beast::http::empty_body> request, std::function<void(bool)> done) {
    auto kept = std::make_shared<beast::http::request<beast::http::empty_body>>(std::move(request));
    ws_.async_accept(*kept,
                     [self = shared_from_this(), kept, done = std::move(done)](beast::error_code ec) { done(!ec); });
}

void InternalLink::start(std::function<void(std::string_view)> frame, std::function<void(const std::string&)> closed) {
    frame_ = std::move(frame);
    closed_ = std::move(closed);
    read();
}

void InternalLink::read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) {
            const bool asked = ec == websocket::error::closed;
            return self->end(asked                                     ? ""
                             : ec == websocket::error::message_too_big ? "a frame over the limit"
                                                                       : ec.message());
        }
        if (!self->ws_.got_text()) {
            // end comes before the socket close, so this reason is the one reported and errors
            // that follow are ignored.
            self->end("a binary frame");
            beast::get_lowest_layer(self->ws_).close();
            return;
        }
        // Copied out and consumed before the callback, which gets a view valid only during the
        // call.
        const std::string text = beast::buffers_to_string(self->buffer_.data());
        self->buffer_.consume(self->buffer_.size());
        if (self->frame_) self->frame_(text);
        // The callback may have ended the link, for instance by a send over the outbox bound.
        if (!self->ended_) self->read();
    });
}

void InternalLink::send(std::string text) {
    if (ended_) return;
    outboxBytes_ += text.size();
    // The frame being written still counts: with the default 64 MiB bound, 60 queued and 5 more
    // make 65 and end the link.
    if (outboxBytes_ > limits_.maxOutboxBytes) {
        end("the peer does not take its frames");
        beast::get_lowest_layer(ws_).close();
        return;
    }
    outbox_.push_back(std::move(text));
    if (!writing_) write();
}

void InternalLink::write() {
    if (ended_) return;
    if (outbox_.empty()) {
        writing_ = false;
        if (closeAsked_) closeNow();
        return;
    }
    writing_ = true;
    ws_.text(true);
    // The frame is popped in the handler, not here, because asio::buffer only points at its bytes.
    ws_.async_write(asio::buffer(outbox_.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) return self->end(ec.message());
        self->outboxBytes_ -= self->outbox_.front().size();
        self->outbox_.pop_front();
        self->write();
    });
}

void InternalLink::close() {
    if (ended_ || closeAsked_) return;
    closeAsked_ = true;
    if (!writing_) closeNow(); // else after what is queued
}

void InternalLink::closeNow() {
    ws_.async_close(websocket::close_code::normal, [self = shared_from_this()](beast::error_code) { self->end(""); });
}

void InternalLink::end(const std::string& why) {
    if (ended_) return;
    ended_ = true;
    outbox_.clear();
    outboxBytes_ = 0;
    if (closed_) {
        // Moved to a local, so what the callback captured is freed once it returns.
        auto closed = std::move(closed_);
        closed(why);
    }
}

} // namespace talvine::arena
