#pragma once
// The stream under a connection's WebSocket: its TCP socket, read at one receive call a frame. A socket
// read tries the receive at once, which for a client that waits for each answer finds nothing every
// other time: one wasted system call a frame. After a read that took less than there was room for, all
// that had arrived is in, so the next read first waits until the socket is readable. (Waiting cannot
// miss data: the event loop is one thread, so anything that arrives after that read is reported by a
// later poll, when the wait is in place.)
#include <cstddef>
#include <utility>

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/websocket/teardown.hpp>

namespace talvine::arena {

class LinkStream {
public:
    using socket_type = boost::asio::ip::tcp::socket;
    using executor_type = socket_type::executor_type;

    explicit LinkStream(socket_type socket) : socket_(std::move(socket)) {}

    executor_type get_executor() { return socket_.get_executor(); }
    socket_type& next_layer() { return socket_; }
    const socket_type& next_layer() const { return socket_; }

    template <class MutableBuffers, class Handler>
    auto async_read_some(const MutableBuffers& buffers, Handler&& handler) {
        return boost::asio::async_initiate<Handler, void(boost::system::error_code, std::size_t)>(
            [this](auto&& h, const MutableBuffers& b) { read(b, std::forward<decltype(h)>(h)); }, handler, buffers);
    }

    template <class ConstBuffers, class Handler> auto async_write_some(const ConstBuffers& buffers, Handler&& handler) {
        return socket_.async_write_some(buffers, std::forward<Handler>(handler));
    }

private:
    template <class MutableBuffers, class Handler> void read(const MutableBuffers& buffers, Handler&& handler) {
        const std::size_t room = boost::asio::buffer_size(buffers);
        auto executor = boost::asio::get_associated_executor(handler, socket_.get_executor());
        auto done = boost::asio::bind_executor(executor, [this, room, h = std::forward<Handler>(handler)](
                                                             boost::system::error_code ec, std::size_t n) mutable {
            drained_ = !ec && n < room;
            std::move(h)(ec, n);
        });
        if (!drained_) {
            socket_.async_read_some(buffers, std::move(done));
            return;
        }
        socket_.async_wait(socket_type::wait_read,
                           boost::asio::bind_executor(
                               executor, [this, buffers, done = std::move(done)](boost::system::error_code ec) mutable {
                                   if (ec) return std::move(done)(ec, 0);
                                   socket_.async_read_some(buffers, std::move(done));
                               }));
    }

    socket_type socket_;
    bool drained_ = false;
};

// Closing the WebSocket closes its socket, as for a plain one.
inline void teardown(boost::beast::role_type role, LinkStream& stream, boost::system::error_code& ec) {
    boost::beast::websocket::teardown(role, stream.next_layer(), ec);
}

template <class Handler> void async_teardown(boost::beast::role_type role, LinkStream& stream, Handler&& handler) {
    boost::beast::websocket::async_teardown(role, stream.next_layer(), std::forward<Handler>(handler));
}

} // namespace talvine::arena
