#pragma once
// One HTTP/1.1 connection of the front: reads each request with its limits (header, body, framing),
// hands it to the handler, writes the reply the handler gives (at once or later, from any thread) on
// this connection's loop, and goes on with the next request while the client keeps it alive. After an
// early refusal (a body too large, unreadable HTTP) it reads what the client still sends, for a while,
// before it closes: closing with unread bytes resets the link, and the client would lose the reply.
#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "backend/ClientAddress.h"
#include "backend/HttpMessage.h"
#include "backend/HttpServer.h"

namespace talvine::backend {

class HttpSession;

// Open connections, shared by the acceptor and every session: a session that ends tells the acceptor,
// which may be waiting for a free place or for free descriptors.
struct HttpConnections {
    std::atomic<std::size_t> open{0};
    std::atomic<bool> running{true};
    std::function<void()> onClosed; // set before the first session, called on the acceptor's strand
    TrustedProxies proxies;         // set before the first session, read only after
    ConnectionLimits limits;        // the same

    // Under mutex: open connections per client address key, and the sessions that have sent nothing
    // yet with the time of their accept, oldest first.
    std::mutex mutex;
    std::unordered_map<std::string, std::size_t> perAddress;
    std::deque<std::pair<server::Millis, std::weak_ptr<HttpSession>>> silent;
};

// A connection's peer: its address, whether it is a trusted proxy, and the client address of its requests
// when it is not one ("" when the socket could not tell).
struct HttpPeer {
    boost::asio::ip::address address;
    bool proxy = false;
    std::string client;
};

// Made by the listener for each accepted socket; lives as long as an operation of it is outstanding.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    // addressKey: the client address it counts under (empty: not counted, a trusted proxy's).
    HttpSession(boost::asio::ip::tcp::socket socket, std::size_t maxBody, const HttpHandler& handler,
                std::shared_ptr<HttpConnections> connections, std::string addressKey);
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // acceptedAt: on the first-byte time-out's clock.
    void start(server::Millis acceptedAt);
    // Closes the connection if it has still sent nothing (the first-byte time-out); on any thread.
    void closeIfSilent();

private:
    struct Reply {
        std::atomic<bool> answered{false};
        std::atomic<bool> inHandler{true};
        std::thread::id thread;
        std::optional<HttpReply> now;
    };

    void read();
    void onHeader(boost::beast::error_code ec);
    void onRead(boost::beast::error_code ec);
    // linger: the request was refused before it was read whole (see above).
    void write(HttpReply r, bool keepAlive, bool linger = false);
    void lingerThenClose(std::size_t drained);
    void close();

    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
    std::size_t maxBody_;
    const HttpHandler& handler_;
    std::shared_ptr<HttpConnections> connections_;
    std::string addressKey_;
    std::atomic<bool> heard_{false};
    // The peer, read at the first request.
    std::optional<HttpPeer> peer_;
    // The reply being written (one at a time: the next request is read once it is out).
    std::string head_, body_;
};

} // namespace talvine::backend
