#pragma once
// One HTTP/1.1 connection of the front: reads each request with its limits (header, body, framing),
// hands it to the handler, writes the reply the handler gives (at once or later, from any thread) on
// this connection's loop, and goes on with the next request while the client keeps it alive.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "backend/ClientAddress.h"
#include "backend/HttpMessage.h"

namespace talvine::backend {

// Open connections, shared by the acceptor and every session: a session that ends tells the acceptor,
// which may be waiting for a free place or for free descriptors.
struct HttpConnections {
    std::atomic<std::size_t> open{0};
    std::atomic<bool> running{true};
    std::function<void()> onClosed; // set before the first session, called on the acceptor's strand
    TrustedProxies proxies;         // set before the first session, read only after
};

// Made by the listener for each accepted socket; lives as long as an operation of it is outstanding.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(boost::asio::ip::tcp::socket socket, std::size_t maxBody, const HttpHandler& handler,
                std::shared_ptr<HttpConnections> connections);
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    void start() { read(); }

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
    void write(const HttpReply& r, bool keepAlive);
    void close();

    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
    std::size_t maxBody_;
    const HttpHandler& handler_;
    std::shared_ptr<HttpConnections> connections_;
};

} // namespace talvine::backend
