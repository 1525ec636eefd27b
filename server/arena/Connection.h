#pragma once
// One client's WebSocket connection: reads text frames for the room service, writes its frames in order
// (one write at a time, the rest queued), and closes after what was queued has gone out.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "arena/Link.h"
#include "arena/LinkStream.h"

namespace talvine::arena {

class RoomService;

class Connection final : public Link, public std::enable_shared_from_this<Connection> {
public:
    Connection(boost::asio::ip::tcp::socket socket, RoomService& service, std::size_t maxFrameBytes);
    void start();

    void send(std::uint64_t seq, std::shared_ptr<const std::string> body) override;
    void close(std::string_view reason) override;
    void abort() override;
    const std::string& address() const override { return address_; }

private:
    // A frame waiting to go out: its own opening ("{" and its number) before the shared body.
    struct Outgoing {
        std::array<char, 32> head{};
        std::size_t headSize = 0;
        std::shared_ptr<const std::string> body;
    };

    void read();
    void write();
    void finish(); // the socket is done: tell the service once

    // No per-message compression: the arena never offers it, so its code is left out.
    boost::beast::websocket::stream<LinkStream, false> ws_;
    RoomService& service_;
    boost::beast::flat_buffer buffer_;
    std::deque<Outgoing> queue_;
    bool writing_ = false;
    bool closeQueued_ = false;
    bool finished_ = false;
    std::string reason_;
    std::string address_;
};

} // namespace talvine::arena
