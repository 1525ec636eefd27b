// The peer of the arena benchmark: a plain Boost.Beast WebSocket relay on one thread. Connections pair up
// in the order they arrive, and every text frame goes back to its sender and to its partner: the least a
// room service must do for a chat round, without rooms, sessions, numbering or JSON.
// Usage: talvine-echo-relay PORT   (prints "listening on 127.0.0.1:PORT"; stops on SIGINT or SIGTERM)
#include <csignal>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

class Peer : public std::enable_shared_from_this<Peer> {
public:
    explicit Peer(tcp::socket s) : ws_(std::move(s)) {}
    std::weak_ptr<Peer> partner;

    void start() {
        ws_.async_accept([self = shared_from_this()](beast::error_code ec) {
            if (!ec) self->read();
        });
    }
    void send(std::shared_ptr<const std::string> frame) {
        queue_.push_back(std::move(frame));
        if (!writing_) write();
    }

private:
    void read() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return;
            auto frame = std::make_shared<const std::string>(beast::buffers_to_string(self->buffer_.data()));
            self->buffer_.consume(self->buffer_.size());
            self->send(frame);
            if (auto p = self->partner.lock()) p->send(frame);
            self->read();
        });
    }
    void write() {
        if (queue_.empty()) {
            writing_ = false;
            return;
        }
        writing_ = true;
        auto frame = queue_.front();
        ws_.text(true);
        ws_.async_write(asio::buffer(*frame), [self = shared_from_this(), frame](beast::error_code ec, std::size_t) {
            self->queue_.pop_front();
            if (!ec) self->write();
        });
    }

    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
    std::deque<std::shared_ptr<const std::string>> queue_;
    bool writing_ = false;
};

int main(int argc, char** argv) {
    asio::io_context io{1};
    tcp::acceptor acceptor(
        io, {asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(argc > 1 ? std::stoi(argv[1]) : 0)});
    std::shared_ptr<Peer> waiting;
    std::function<void()> accept = [&] {
        acceptor.async_accept([&](beast::error_code ec, tcp::socket s) {
            if (ec) return;
            s.set_option(tcp::no_delay(true));
            auto peer = std::make_shared<Peer>(std::move(s));
            if (waiting) {
                peer->partner = waiting;
                waiting->partner = peer;
                waiting.reset();
            } else {
                waiting = peer;
            }
            peer->start();
            accept();
        });
    };
    accept();
    asio::signal_set stop(io, SIGINT, SIGTERM);
    stop.async_wait([&](beast::error_code, int) { io.stop(); });
    std::printf("listening on 127.0.0.1:%u\n", acceptor.local_endpoint().port());
    std::fflush(stdout);
    io.run();
    return 0;
}
