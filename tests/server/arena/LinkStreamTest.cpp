// The stream under the arena's WebSockets on a real loopback socket with small buffers: output the socket
// cannot take at once leaves in order when it can, the WebSocket's own writes keep their place among the
// frames and complete only once they are out, and a write that fails is told once.
#include "arena/LinkStream.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

namespace talvine::test {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using arena::LinkStream;

struct Pair {
    asio::io_context io{1};
    tcp::socket client{io};
    std::unique_ptr<LinkStream> server;
    std::shared_ptr<int> owner = std::make_shared<int>(0);
    int failures = 0;

    Pair() {
        tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
        client.connect(acceptor.local_endpoint());
        tcp::socket s = acceptor.accept();
        s.set_option(asio::socket_base::send_buffer_size(64 * 1024));
        server = std::make_unique<LinkStream>(std::move(s));
        server->attach(owner, [this](const boost::system::error_code&) { ++failures; });
    }

    // One turn of the loop (poll() stops a loop that has no work left: start it again each time).
    void turn() {
        io.restart();
        io.poll();
    }

    // The loop runs on its own until the stream has nothing left to do, while the client reads.
    std::string receive(std::size_t want) {
        io.restart();
        std::thread loop([this] { io.run(); });
        std::string got(want, '\0');
        boost::system::error_code ec;
        got.resize(asio::read(client, asio::buffer(got), ec));
        loop.join();
        return got;
    }
};

TEST(LinkStream, OutputTheSocketCannotTakeAtOnceLeavesInOrder) {
    Pair link;
    std::string expected;
    auto frame = [&](int i) {
        const std::string bytes = "frame " + std::to_string(i) + " " + std::string(500, 'x') + "\n";
        link.server->write(bytes);
        expected += bytes;
    };
    for (int i = 0; i < 2000; ++i) frame(i);
    static const std::string pong = "PONG";
    bool pongDone = false;
    std::size_t pongBytes = 0;
    asio::async_write(*link.server, asio::buffer(pong), [&](boost::system::error_code ec, std::size_t n) {
        pongDone = !ec;
        pongBytes = n;
    });
    expected += pong;
    for (int i = 2000; i < 4000; ++i) frame(i);

    link.turn();
    EXPECT_GT(link.server->waiting(), 0U) << "the socket took two megabytes at once";
    EXPECT_FALSE(pongDone) << "complete before its bytes were out";

    EXPECT_EQ(link.receive(expected.size()), expected);
    EXPECT_TRUE(pongDone);
    EXPECT_EQ(pongBytes, pong.size());
    EXPECT_EQ(link.server->waiting(), 0U);
    EXPECT_EQ(link.failures, 0);
}

TEST(LinkStream, AFailedWriteIsToldOnceAndFailsTheWritesWaiting) {
    Pair link;
    link.client.close();
    for (int turn = 0; turn < 1000 && link.failures == 0; ++turn) {
        link.server->write(std::string(1000, 'x'));
        link.turn();
    }
    EXPECT_EQ(link.failures, 1);
    static const std::string pong = "PONG";
    boost::system::error_code result;
    asio::async_write(*link.server, asio::buffer(pong),
                      [&](boost::system::error_code ec, std::size_t) { result = ec; });
    link.server->write("more");
    link.turn();
    EXPECT_TRUE(result) << "a write after the failure completes with it";
    EXPECT_EQ(link.failures, 1);
    EXPECT_EQ(link.server->waiting(), 0U);
}

// Several links on one event loop, as the arena has them.
struct Links {
    asio::io_context io{1};
    std::shared_ptr<int> owner = std::make_shared<int>(0);
    std::vector<tcp::socket> clients;
    std::vector<std::unique_ptr<LinkStream>> servers;

    explicit Links(int count) {
        tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
        for (int i = 0; i < count; ++i) {
            clients.emplace_back(io).connect(acceptor.local_endpoint());
            servers.push_back(std::make_unique<LinkStream>(acceptor.accept()));
            servers.back()->attach(owner, [](const boost::system::error_code&) {});
        }
    }
    // What client i has been sent so far.
    std::string received(std::size_t i) {
        std::string got(clients[i].available(), '\0');
        asio::read(clients[i], asio::buffer(got));
        return got;
    }
};

TEST(LinkStream, TheOutboxesFilledInATurnLeaveInOneJobAndWhatAFlushWritesInTheNext) {
    Links links(3);
    links.servers[1]->write("one ");
    static const std::string pong = "PONG";
    // The WebSocket's write on link 0 completes during the flush and writes again, to link 0 itself (as the
    // WebSocket's next write would) and to link 1, flushed just before.
    asio::async_write(*links.servers[0], asio::buffer(pong), [&](boost::system::error_code ec, std::size_t) {
        if (ec) return;
        links.servers[0]->write(" again");
        links.servers[1]->write("late");
    });
    links.servers[2]->write("two");
    EXPECT_EQ(links.io.poll(), 2U) << "one job for the turn's outboxes, one for what their flush wrote";
    EXPECT_EQ(links.received(0), pong + " again");
    EXPECT_EQ(links.received(1), "one late");
    EXPECT_EQ(links.received(2), "two");
}

} // namespace
} // namespace talvine::test
