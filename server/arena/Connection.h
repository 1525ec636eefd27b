#pragma once
// One client's WebSocket connection: reads text frames for the room service and writes its frames, in
// order, through the stream's outbox (all frames of one turn of the event loop in one write); a close
// goes out after what was queued before it. A browser's handshake from a page the settings do not allow
// is refused (403) before the link opens.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "arena/Link.h"
#include "arena/LinkStream.h"
#include "arena/Settings.h"

namespace talvine::arena {

class RoomService;

class Connection final : public Link, public std::enable_shared_from_this<Connection> {
public:
    Connection(boost::asio::ip::tcp::socket socket, RoomService& service, const Settings& settings);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    void start();

    void send(std::uint64_t seq, std::string_view body) override;
    void close(std::string_view reason) override;
    void abort() override;
    const std::string& address() const override { return address_; }
    std::size_t waiting() const override { return ws_.next_layer().waiting(); }
    bool silent() const override { return !ws_.next_layer().heardFrom(); }

private:
    void handshake(); // the upgrade request read: its Origin checked, then the WebSocket accepted
    void read();
    void finish(); // the socket is done: tell the service once

    // No per-message compression: the arena never offers it, so its code is left out.
    boost::beast::websocket::stream<LinkStream, false> ws_;
    RoomService& service_;
    boost::beast::flat_buffer buffer_;
    bool closeQueued_ = false;
    bool finished_ = false;
    std::string address_;
    const Settings& settings_; // the arena's, which outlive its connections
    boost::beast::http::request_parser<boost::beast::http::empty_body> upgrade_;
};

} // namespace talvine::arena
