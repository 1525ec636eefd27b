// The floor of the arena benchmark: the least any WebSocket relay can do for a chat round on this
// machine. One thread, one epoll set; after a Beast handshake each link is a bare socket: one receive
// takes whatever has arrived, each whole frame goes back unmasked to its sender and to its partner, one
// send each. No rooms, sessions, numbering, JSON, UTF-8 check or allocation a frame. What it costs a
// round is what the kernel takes for one receive and two loopback sends.
// Usage: talvine-socket-relay PORT   (prints "listening on 127.0.0.1:PORT"; ends on SIGINT or SIGTERM)
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;

namespace {

struct Link {
    int fd = -1;
    Link* partner = nullptr;
    std::vector<unsigned char> in; // bytes of a frame not yet whole
};

void sendAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return; // the link is gone; its receive will tell
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Relays every whole client frame in link.in; keeps a partial one.
void relayFrames(Link& link, std::vector<unsigned char>& out) {
    std::size_t at = 0;
    const std::size_t size = link.in.size();
    const unsigned char* b = link.in.data();
    while (size - at >= 6) {
        std::size_t head = 2;
        std::uint64_t length = b[at + 1] & 0x7F;
        if (length == 126) {
            if (size - at < 8) break;
            length = (std::uint64_t{b[at + 2]} << 8) | b[at + 3];
            head = 4;
        } else if (length == 127) {
            if (size - at < 14) break;
            length = 0;
            for (int i = 0; i < 8; ++i) length = (length << 8) | b[at + 2 + static_cast<std::size_t>(i)];
            head = 10;
        }
        const unsigned char* mask = b + at + head;
        head += 4; // client frames are masked
        if (size - at < head + length) break;
        out.clear();
        out.push_back(b[at]); // FIN and opcode as sent
        if (length < 126) {
            out.push_back(static_cast<unsigned char>(length));
        } else if (length <= 0xFFFF) {
            out.push_back(126);
            out.push_back(static_cast<unsigned char>(length >> 8));
            out.push_back(static_cast<unsigned char>(length & 0xFF));
        } else {
            out.push_back(127);
            for (int i = 7; i >= 0; --i) out.push_back(static_cast<unsigned char>((length >> (8 * i)) & 0xFF));
        }
        const unsigned char* payload = b + at + head;
        for (std::uint64_t i = 0; i < length; ++i) out.push_back(payload[i] ^ mask[i % 4]);
        sendAll(link.fd, out.data(), out.size());
        if (link.partner) sendAll(link.partner->fd, out.data(), out.size());
        at += head + length;
    }
    link.in.erase(link.in.begin(), link.in.begin() + static_cast<std::ptrdiff_t>(at));
}

} // namespace

int main(int argc, char** argv) {
    asio::io_context io{1};
    tcp::acceptor acceptor(
        io, {asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(argc > 1 ? std::stoi(argv[1]) : 0)});
    const int ep = epoll_create1(0);
    epoll_event listen{};
    listen.events = EPOLLIN;
    listen.data.ptr = nullptr;
    epoll_ctl(ep, EPOLL_CTL_ADD, acceptor.native_handle(), &listen);
    std::printf("listening on 127.0.0.1:%u\n", acceptor.local_endpoint().port());
    std::fflush(stdout);

    std::unordered_map<int, std::unique_ptr<Link>> links;
    Link* waiting = nullptr;
    std::vector<unsigned char> buffer(std::size_t{64} * 1024), out;
    std::vector<epoll_event> events(256);
    for (;;) {
        const int n = epoll_wait(ep, events.data(), static_cast<int>(events.size()), -1);
        for (int i = 0; i < n; ++i) {
            auto* link = static_cast<Link*>(events[static_cast<std::size_t>(i)].data.ptr);
            if (!link) { // a new link: the handshake on a blocking socket (the client sends it at once)
                boost::system::error_code ec;
                tcp::socket s = acceptor.accept(ec);
                if (ec) continue;
                s.set_option(tcp::no_delay(true));
                websocket::stream<tcp::socket> ws(std::move(s));
                ws.accept(ec);
                if (ec) continue;
                auto made = std::make_unique<Link>();
                made->fd = ws.next_layer().release();
                if (waiting) {
                    made->partner = waiting;
                    waiting->partner = made.get();
                    waiting = nullptr;
                } else {
                    waiting = made.get();
                }
                epoll_event e{};
                e.events = EPOLLIN; // level-triggered: one receive a wake-up, what is left is told again
                e.data.ptr = made.get();
                epoll_ctl(ep, EPOLL_CTL_ADD, made->fd, &e);
                links.emplace(made->fd, std::move(made));
                continue;
            }
            const ssize_t got = ::recv(link->fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
                if (link->partner) link->partner->partner = nullptr;
                if (waiting == link) waiting = nullptr;
                ::close(link->fd); // leaves the epoll set
                links.erase(link->fd);
                continue;
            }
            if (got < 0) continue;
            link->in.insert(link->in.end(), buffer.data(), buffer.data() + got);
            relayFrames(*link, out);
        }
    }
}
