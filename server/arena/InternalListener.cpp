/*
 * Accepts TCP connections, checks the HTTP opening request of each and turns those that pass into
 * InternalLinks. accept keeps one asynchronous accept outstanding, opened reads and judges the
 * request, and a link reaches accepted_ only after its WebSocket handshake succeeds. Handlers
 * share alive_ with the listener and test it before they touch its members.
 */
#include "arena/InternalListener.h"

#include <chrono>
#include <stdexcept>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <spdlog/spdlog.h>

#include "arena/directory/RoomDirectory.h"
#include "common/Crypto.h"

namespace talvine::arena {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

constexpr std::size_t kMaxHeaderBytes = 8192;

// One refusal line a second at most: a peer that knocks with the wrong secret cannot fill the log.
void logRefusal(const std::string& why) {
    static auto last = std::chrono::steady_clock::time_point{};
    const auto now = std::chrono::steady_clock::now();
    if (now - last < std::chrono::seconds(1)) return;
    last = now;
    spdlog::warn("internal link refused: {}", why);
}

// What one opening needs across its asynchronous steps; the handlers share it, so it lives until
// the last of them is done.
struct Opening {
    beast::tcp_stream stream;
    beast::flat_buffer buffer;
    http::request_parser<http::empty_body> parser;
    http::response<http::string_body> refusal;
    explicit Opening(tcp::socket s) : stream(std::move(s)) { parser.header_limit(kMaxHeaderBytes); }
};

} // namespace

InternalListener::InternalListener(asio::io_context& io, const std::string& host, unsigned short port,
                                   std::string secret, InternalLimits limits, Accepted accepted)
    : acceptor_(io), secret_(std::move(secret)), limits_(limits), accepted_(std::move(accepted)) {
    // Thrown before the port is bound, so a listener without a secret never opens.
    if (secret_.empty()) throw std::invalid_argument("the internal links need the internal secret");
    tcp::endpoint endpoint(asio::ip::make_address(host), port);
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(asio::socket_base::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen();
    accept();
}

// Cancelled handlers still run later, when the listener is gone; the flag is cleared first so they
// return without using it.
InternalListener::~InternalListener() {
    *alive_ = false;
    stop();
}

unsigned short InternalListener::port() const {
    // With port 0 this is the port the system picked; the acceptor must still be open.
    return acceptor_.local_endpoint().port();
}

void InternalListener::stop() {
    beast::error_code ignored;
    acceptor_.close(ignored);
}

void InternalListener::accept() {
    acceptor_.async_accept([this, alive = alive_](beast::error_code ec, tcp::socket socket) {
        if (!*alive || ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
        if (!ec) opened(std::move(socket));
        accept();
    });
}

void InternalListener::opened(tcp::socket socket) {
    auto o = std::make_shared<Opening>(std::move(socket));
    // The peer has this long to send its request; a silent one ends with an error and is dropped.
    o->stream.expires_after(std::chrono::seconds(limits_.handshakeSeconds));
    http::async_read(o->stream, o->buffer, o->parser, [this, o, alive = alive_](beast::error_code ec, std::size_t) {
        if (!*alive || ec) return;
        const auto& req = o->parser.get();
        const std::string presented(req[http::field::authorization]);
        const std::string node(req[InternalLink::kNodeHeader]);
        std::string why;
        unsigned status = 401;
        // Order matters: the node id is judged only once the secret matches. rfind at 0 is a
        // prefix test and 7 is the length of that prefix, so Bearer abc is compared as abc.
        if (!websocket::is_upgrade(req) || req.target() != InternalLink::kPath) {
            why = "not an internal link's opening";
            status = 400;
        } else if (presented.rfind("Bearer ", 0) != 0 ||
                   !server::crypto::constantTimeEquals(presented.substr(7), secret_)) {
            why = "a wrong or missing secret";
        } else if (!directory::validNodeId(node)) {
            why = "no valid node id";
            status = 400;
        }
        if (!why.empty()) {
            // Passing ec keeps remote_endpoint from throwing when the peer is already gone.
            logRefusal(why + " from " + o->stream.socket().remote_endpoint(ec).address().to_string());
            o->refusal.result(status);
            o->refusal.version(11);
            o->refusal.keep_alive(false);
            o->refusal.prepare_payload();
            http::async_write(o->stream, o->refusal, [o](beast::error_code, std::size_t) {
                beast::error_code ignored;
                o->stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
            });
            return;
        }
        // The opening deadline would otherwise cut the open link.
        o->stream.expires_never();
        auto link = std::make_shared<InternalLink>(InternalLink::Stream(std::move(o->stream)), node, limits_);
        auto request = o->parser.release();
        // The handler holds the link; if the handshake fails, nothing else does and it is
        // destroyed.
        link->accept(std::move(request), [this, link, alive = alive_](bool ok) {
            if (*alive && ok) accepted_(link);
        });
    });
}

} // namespace talvine::arena
