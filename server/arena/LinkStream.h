#pragma once
// The stream under a connection's WebSocket: its TCP socket, with the fewest system calls a frame.
//
// Reading: a socket read tries a receive at once, which for a client that waits for each answer finds
// nothing after every frame: a wasted call a frame. After a read that took less than there was room
// for, all that had arrived is in, so the next read first waits until the socket is readable. (Waiting
// cannot miss data: the event loop is one thread, so anything that arrives after that read is reported by
// a later poll, when the wait is in place.)
//
// Writing: the connection's frames and the WebSocket's own writes (handshake reply, pongs, the closing
// frame) go into one outbox, in the order they are made, and everything put there during one turn of the
// event loop leaves in one write; what the socket does not take at once goes when it is writable. The
// outboxes filled during a turn are flushed by one job of the event loop for them all (a room's line to
// its players costs one posted job, not one a player). The event loop is run by one thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/websocket/teardown.hpp>

namespace talvine::arena {

class LinkStream {
public:
    using socket_type = boost::asio::ip::tcp::socket;
    using executor_type = socket_type::executor_type;
    using error_code = boost::system::error_code;

    explicit LinkStream(socket_type socket);

    executor_type get_executor() { return socket_.get_executor(); }
    socket_type& next_layer() { return socket_; }
    const socket_type& next_layer() const { return socket_; }

    // Before the first read or write: owner is kept alive while output waits for the event loop or the
    // socket; failed is told once when a write fails (the socket is then of no more use).
    void attach(std::weak_ptr<void> owner, std::function<void(const error_code&)> failed);

    // Appends bytes of a frame; they leave with everything else appended during this turn of the loop.
    void write(std::string_view bytes);
    // Bytes appended and not yet taken by the socket.
    std::size_t waiting() const { return out_.size() - sent_; }
    // A read has brought bytes.
    bool heardFrom() const { return heard_; }

    template <class MutableBuffers, class Handler>
    auto async_read_some(const MutableBuffers& buffers, Handler&& handler) {
        return boost::asio::async_initiate<Handler, void(error_code, std::size_t)>(
            [this](auto&& h, const MutableBuffers& b) { this->read(b, std::forward<decltype(h)>(h)); }, handler,
            buffers);
    }

    // The WebSocket's own writes: queued like frames, completed once the socket has taken them.
    template <class ConstBuffers, class Handler> auto async_write_some(const ConstBuffers& buffers, Handler&& handler) {
        return boost::asio::async_initiate<Handler, void(error_code, std::size_t)>(
            [this](auto&& h, const ConstBuffers& b) {
                std::size_t size = 0;
                for (auto it = boost::asio::buffer_sequence_begin(b); it != boost::asio::buffer_sequence_end(b); ++it) {
                    const boost::asio::const_buffer part(*it);
                    write(std::string_view(static_cast<const char*>(part.data()), part.size()));
                    size += part.size();
                }
                using H = std::decay_t<decltype(h)>;
                waiters_.push_back(
                    std::make_unique<WaiterOf<H>>(queued_, size, std::forward<decltype(h)>(h), socket_.get_executor()));
                schedule(); // even with nothing to write, the completion comes from the loop
            },
            handler, buffers);
    }

private:
    struct Waiter {
        Waiter(std::uint64_t e, std::size_t s) : end(e), size(s) {}
        virtual ~Waiter() = default;
        virtual void complete(const error_code& ec) = 0;
        std::uint64_t end; // written once this many bytes have gone out in all
        std::size_t size;
    };
    template <class Handler> struct WaiterOf final : Waiter {
        WaiterOf(std::uint64_t e, std::size_t s, Handler&& h, const executor_type& ex)
            : Waiter(e, s), handler(std::move(h)), executor(boost::asio::get_associated_executor(handler, ex)) {}
        void complete(const error_code& ec) override {
            boost::asio::dispatch(executor,
                                  [h = std::move(handler), ec, n = ec ? 0 : size]() mutable { std::move(h)(ec, n); });
        }
        Handler handler;
        boost::asio::associated_executor_t<Handler, executor_type> executor;
    };

    // The WebSocket's read handler, noting whether the read drained the socket. Its executor is the
    // handler's, asked for when needed rather than copied into every operation of a read.
    template <class Handler> struct ReadDone {
        LinkStream* stream;
        std::size_t room;
        Handler handler;

        using executor_type = boost::asio::associated_executor_t<Handler, LinkStream::executor_type>;
        executor_type get_executor() const noexcept {
            return boost::asio::get_associated_executor(handler, stream->socket_.get_executor());
        }
        void operator()(error_code ec, std::size_t n) {
            stream->drained_ = !ec && n < room;
            if (n > 0) stream->heard_ = true;
            std::move(handler)(ec, n);
        }
    };

    // Once the socket is readable the receive is made at once, in the wait's completion (a second
    // operation through the event loop would only queue the same call).
    template <class MutableBuffers, class Done> struct ReadWhenReadable {
        MutableBuffers buffers;
        Done done;

        using executor_type = typename Done::executor_type;
        executor_type get_executor() const noexcept { return done.get_executor(); }
        void operator()(error_code ec) {
            LinkStream& stream = *done.stream;
            if (ec) return std::move(done)(ec, 0);
            const std::size_t n = stream.socket_.read_some(buffers, ec); // the socket does not block
            if (ec == boost::asio::error::would_block || ec == boost::asio::error::try_again)
                return stream.socket_.async_wait(socket_type::wait_read, std::move(*this));
            std::move(done)(ec, n);
        }
    };

    template <class MutableBuffers, class Handler> void read(const MutableBuffers& buffers, Handler&& handler) {
        ReadDone<std::decay_t<Handler>> done{this, boost::asio::buffer_size(buffers), std::forward<Handler>(handler)};
        if (!drained_) {
            socket_.async_read_some(buffers, std::move(done));
            return;
        }
        socket_.async_wait(socket_type::wait_read,
                           ReadWhenReadable<MutableBuffers, decltype(done)>{buffers, std::move(done)});
    }

    class Flusher;

    void schedule();
    void flush();
    void fail(const error_code& ec);

    socket_type socket_;
    Flusher& flusher_; // of the socket's event loop
    bool drained_ = false;
    bool heard_ = false;

    std::weak_ptr<void> owner_;
    std::function<void(const error_code&)> failed_;
    error_code error_; // the write that failed
    std::string out_;  // appended bytes; those before sent_ have gone out
    std::size_t sent_ = 0;
    std::uint64_t queued_ = 0;  // bytes appended, in all
    std::uint64_t written_ = 0; // bytes the socket took, in all
    bool scheduled_ = false;    // a flush is posted
    bool blocked_ = false;      // waiting for the socket to take more
    std::vector<std::unique_ptr<Waiter>> waiters_;
};

// Closing the WebSocket closes its socket, as for a plain one.
inline void teardown(boost::beast::role_type role, LinkStream& stream, boost::system::error_code& ec) {
    boost::beast::websocket::teardown(role, stream.next_layer(), ec);
}

template <class Handler> void async_teardown(boost::beast::role_type role, LinkStream& stream, Handler&& handler) {
    boost::beast::websocket::async_teardown(role, stream.next_layer(), std::forward<Handler>(handler));
}

} // namespace talvine::arena
