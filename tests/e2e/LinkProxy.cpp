/*
 * Accepts loopback connections, opens one to the target port for each and copies bytes both ways
 * until either side fails. One thread runs the io_context; cut(), resume() and the destructor post
 * their work to it, so the cut flag and the set of pairs need no lock. The target port and the
 * relayed count cross threads as atomics.
 */
#include "LinkProxy.h"

#include <array>
#include <set>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

namespace talvine::e2e {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {
// Pending handlers hold the pair, keeping its sockets and buffers alive. Each direction has its
// own buffer because both run at once.
struct Pair : std::enable_shared_from_this<Pair> {
    explicit Pair(asio::io_context& io) : app(io), arena(io) {}
    tcp::socket app, arena;
    std::array<char, 16384> up{}, down{};
    void close() {
        boost::system::error_code ignored;
        app.close(ignored);
        arena.close(ignored);
    }
};

// Reads again only after the write completes, so bytes stay in order and the buffer is not
// overwritten. End of stream arrives as an error too; closing both sockets also ends the other
// direction.
void relay(const std::shared_ptr<Pair>& pair, tcp::socket& from, tcp::socket& to, std::array<char, 16384>& buffer) {
    from.async_read_some(asio::buffer(buffer),
                         [pair, &from, &to, &buffer](boost::system::error_code ec, std::size_t n) {
                             if (ec) return pair->close();
                             asio::async_write(to, asio::buffer(buffer.data(), n),
                                               [pair, &from, &to, &buffer](boost::system::error_code e2, std::size_t) {
                                                   if (e2) return pair->close();
                                                   relay(pair, from, to, buffer);
                                               });
                         });
}
} // namespace

struct LinkProxy::State {
    asio::io_context io;
    tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
    std::set<std::shared_ptr<Pair>> pairs;
    bool cut = false;
};

LinkProxy::LinkProxy() : state_(std::make_shared<State>()) {
    port_ = state_->acceptor.local_endpoint().port();
    auto accept = std::make_shared<std::function<void()>>();
    *accept = [this, s = state_.get(), accept] {
        auto pair = std::make_shared<Pair>(s->io);
        s->acceptor.async_accept(pair->app, [this, s, pair, accept](boost::system::error_code ec) {
            if (ec) return; // the acceptor closed: the relay stops
            // Read once, so the check and the connect use the same port even if setTarget() runs
            // in between.
            const unsigned short target = target_;
            if (s->cut || target == 0) {
                pair->close(); // no network: the app's attempt fails
            } else {
                pair->arena.async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), target),
                                          [this, s, pair](boost::system::error_code e2) {
                                              // A cut during the connect could not close this
                                              // pair, as it was not in the set yet.
                                              if (e2 || s->cut) return pair->close();
                                              ++relayed_;
                                              s->pairs.insert(pair);
                                              relay(pair, pair->app, pair->arena, pair->up);
                                              relay(pair, pair->arena, pair->app, pair->down);
                                          });
            }
            (*accept)();
        });
    };
    (*accept)();
    thread_ = std::thread([s = state_, accept] {
        s->io.run();
        *accept = nullptr; // breaks the handler's hold on itself
    });
}

LinkProxy::~LinkProxy() {
    asio::post(state_->io, [s = state_.get()] {
        boost::system::error_code ignored;
        s->acceptor.close(ignored);
        for (const auto& p : s->pairs) p->close();
        s->pairs.clear();
    });
    // With the acceptor and links closed, run() runs out of work and returns; the handlers use
    // this object until then.
    thread_.join();
}

void LinkProxy::cut() {
    asio::post(state_->io, [s = state_.get()] {
        s->cut = true;
        for (const auto& p : s->pairs) p->close();
        s->pairs.clear();
    });
}

void LinkProxy::resume() {
    asio::post(state_->io, [s = state_.get()] { s->cut = false; });
}

} // namespace talvine::e2e
