// The HTTP front: refusals below the form API, framing, the cap on connections, running out of
// descriptors, clean stops.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "BackendFixture.h"
#include "BackendProcess.h"
#include "Eventually.h"
#include "LiveService.h"
#include "backend/HttpServer.h"

using nlohmann::json;
using talvine::test::BackendProcess;

// GCC and clang tell a build with the address sanitizer in different ways.
#if defined(__SANITIZE_ADDRESS__)
#define TALVINE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALVINE_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

using HttpFront = talvine::test::WithBackend;

// Each refusal must come back as a proper status, and the valid form at the end shows that the
// service still works after the bad requests.
TEST_F(HttpFront, HttpLevelRefusals) {
    EXPECT_EQ(b.get("/public/V0.5/").status, 405);
    EXPECT_EQ(b.get("/nowhere").status, 404);
    EXPECT_EQ(b.post("TAG=USER_EXIST", "/public/V0.5/other.php").status, 404);
    // The raw client sends bytes as given, so it can produce a broken request line or a false
    // length that the ordinary helpers would not build.
    talvine::server::LoopbackClient raw("127.0.0.1", b.port());
    EXPECT_EQ(raw.raw("THIS IS NOT HTTP\r\n\r\n").status, 400);
    // No body follows the blank line, so the 413 has to be decided from the announced length
    // alone. A server that waited for 99999999 bytes first would leave this call hanging.
    EXPECT_EQ(raw.raw("POST /public/V0.5/ HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999\r\n\r\n").status, 413);
    // A client that asks before sending its body is told to go on straight away.
    EXPECT_EQ(
        raw.raw("POST /public/V0.5/ HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\nExpect: 100-continue\r\n\r\n").status,
        100);
    auto form = b.post("TAG=ADD_ACTION&user_id=d&action=Open+App&key=" + talvine::test::kApiKey);
    EXPECT_EQ(form.status, 200);
    EXPECT_EQ(json::parse(form.body)["status"], "OK");
}

TEST_F(HttpFront, StopsCleanlyOnSigterm) {
    b.stop(SIGTERM);
    int st = b.waitExit();
    // The wait status tells an exit from a death by signal. If the default action of SIGTERM had
    // ended the process, WIFEXITED would be false even though the process is gone.
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_NE(b.log().find("stopped"), std::string::npos);
    b.start(); // the same data folder opens again
    EXPECT_EQ(b.action("USER_EXIST", {{"mobile", "9000000001"}})["status"], "NOT_OK");
}

TEST_F(HttpFront, ABodyIsFramedByChunkedAloneOrByALength) {
    talvine::server::LoopbackClient raw("127.0.0.1", b.port());
    const std::string form = "TAG=ADD_ACTION&user_id=d&action=x&key=" + talvine::test::kApiKey;
    // A chunk announces its size in hexadecimal: 26 bytes become "1a", not "26".
    auto hex = [](std::size_t n) {
        std::ostringstream o;
        o << std::hex << n;
        return o.str();
    };
    // One chunk holds the whole form, and the zero-size chunk with its empty line ends the body.
    const std::string chunked = hex(form.size()) + "\r\n" + form + "\r\n0\r\n\r\n";
    const std::string head =
        "POST /public/V0.5/ HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n";
    // The first two framings give a Content-Length that matches the bytes sent, so a wrong count
    // cannot be the cause of the refusal; the clash of two framings is. The others name a coding
    // besides chunked, leave chunked out, or give the header twice.
    for (const std::string& framing :
         {"Transfer-Encoding: chunked, identity\r\nContent-Length: " + std::to_string(chunked.size()) + "\r\n",
          "Transfer-Encoding: chunked\r\nContent-Length: " + std::to_string(chunked.size()) + "\r\n",
          std::string("Transfer-Encoding: identity\r\n"), std::string("Transfer-Encoding: gzip, chunked\r\n"),
          std::string("Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n")}) {
        // A new connection for each case keeps body bytes left over from a refused request from
        // being read as the start of the next one.
        talvine::server::LoopbackClient c("127.0.0.1", b.port());
        auto r = c.raw(head + framing + "\r\n" + chunked);
        EXPECT_EQ(r.status, 400) << framing;
    }
    // The same body with chunked as its only framing is accepted, which shows that the refusals
    // above come from the headers and not from the body.
    auto good = raw.raw(head + "Transfer-Encoding: chunked\r\n\r\n" + chunked);
    EXPECT_EQ(good.status, 200);
    EXPECT_EQ(json::parse(good.body)["status"], "OK");
}

} // namespace

namespace {

using talvine::backend::HttpReply;
using talvine::backend::HttpRequest;
using talvine::backend::HttpServer;
using talvine::backend::Respond;

// A socket connected to the server, with nothing read yet.
int connectTo(unsigned short port) {
    // The caller owns the returned descriptor, and -1 means failure. The kernel completes the
    // connection from the listen queue, so success does not mean that the server has accepted it.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // If socket() failed, connect is skipped and the -1 already in fd is returned at the end.
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST(HttpServerLimits, OpenConnectionsAreCappedAndTheNextIsServedOnceOneCloses) {
    std::atomic<std::size_t> mostOpen{0};
    std::unique_ptr<HttpServer> server;
    server = std::make_unique<HttpServer>(
        "127.0.0.1", 0, 4096,
        [&](const HttpRequest&, Respond respond) {
            mostOpen = std::max<std::size_t>(mostOpen, server->openConnections());
            respond(HttpReply{200, "text/plain", "ok", {}});
        },
        3);
    std::thread runner([&] { server->run(2, false); });
    std::vector<std::unique_ptr<talvine::server::LoopbackClient>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<talvine::server::LoopbackClient>("127.0.0.1", server->port()));
        EXPECT_EQ(held.back()->request("GET", "/x").status, 200);
    }
    // A fourth waits in the listen queue while the three stay open.
    int fourth = connectTo(server->port());
    ASSERT_GE(fourth, 0);
    const std::string get = "GET /x HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    ASSERT_EQ(::write(fourth, get.data(), get.size()), static_cast<ssize_t>(get.size()));
    EXPECT_FALSE(
        talvine::test::eventually([&] { return server->openConnections() > 3; }, std::chrono::milliseconds(200)))
        << "the fourth was let in";
    EXPECT_EQ(server->openConnections(), 3u);
    held.front()->close();
    char buf[256];
    ssize_t n = ::read(fourth, buf, sizeof buf);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)).rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_LE(mostOpen, 3u);
    ::close(fourth);
    server->stop();
    runner.join();
}

TEST(HttpServerLimits, OutOfDescriptorsTheAcceptorBacksOffReportsRarelyAndAnswersOnceTheyAreFree) {
#if defined(TALVINE_ADDRESS_SANITIZER)
    // The sanitizers probe memory through a pipe of their own when they first check a type: with no
    // descriptor left they report the probe's failure as a fault of the program.
    GTEST_SKIP() << "runs without the sanitizers";
#endif
    HttpServer server("127.0.0.1", 0, 4096, [](const HttpRequest&, Respond respond) {
        respond(HttpReply{200, "text/plain", "ok", {}});
    });
    std::thread runner([&] { server.run(2, false); });

    // Leave this process a few descriptors only; a child holds 40 connections open meanwhile.
    rlimit saved{};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    auto used = static_cast<rlim_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
    rlimit tight = saved;
    tight.rlim_cur = used + 10;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    pid_t child = ::fork();
    if (child == 0) {
        // Ends with the test, whatever becomes of it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(ready[0]);
        ::close(done[1]);
        ::setrlimit(RLIMIT_NOFILE, &saved);
        for (int i = 0; i < 40; ++i) connectTo(server.port());
        char c = 1;
        (void)!::write(ready[1], &c, 1);
        (void)!::read(done[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    // It goes on failing, its pauses growing (10 ms doubling to a second): eight failures take over a
    // second, and they are told in a line at most once a second.
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(talvine::test::eventually([&] { return server.acceptFailures() >= 8; }));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::size_t reports = server.acceptFailuresReported();
    EXPECT_GE(reports, 1u);
    EXPECT_LT(reports, server.acceptFailures());
    EXPECT_LE(static_cast<double>(reports), seconds + 1.0);

    // The child lets go: the descriptors come back and the service answers again, the limit still tight.
    ASSERT_EQ(::write(done[1], &c, 1), 1);
    ::waitpid(child, nullptr, 0);
    int status = 0;
    EXPECT_TRUE(talvine::test::eventually([&] {
        try {
            status = talvine::server::LoopbackClient("127.0.0.1", server.port()).request("GET", "/x").status;
        } catch (const std::exception&) {
        }
        return status == 200;
    }));
    EXPECT_EQ(status, 200);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
    server.stop();
    runner.join();
}

} // namespace

namespace {

using talvine::test::LiveService;

TEST(HttpServerLimits, OneAddressHoldsItsShareOfTheConnectionsAndSilentOnesGoAtTheFirstByteTimeOut) {
    // Ten thousand connections that never send a byte, from one address, and this process's own end of
    // each: the descriptor limit must have room for both.
    rlimit saved{};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    rlimit wide = saved;
    wide.rlim_cur = saved.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &wide);
    if (wide.rlim_cur < 12000) GTEST_SKIP() << "needs a descriptor limit of 12000";
    {
        LiveService s(json{{"http", {{"max_connections_per_address", 100}, {"first_byte_seconds", 10}}}});
        std::vector<int> idle;
        idle.reserve(10000);
        for (int i = 0; i < 10000; ++i) {
            int fd = connectTo(s.port());
            ASSERT_GE(fd, 0) << "connection " << i;
            idle.push_back(fd);
        }
        // The address holds its hundred; the others were closed as they came.
        EXPECT_TRUE(talvine::test::eventually([&] { return s.openConnections() == 100; }));
        talvine::server::LoopbackClient other("127.0.0.1", s.port(), "127.0.0.2");
        EXPECT_EQ(other.request("GET", "/health").status, 200);
        EXPECT_EQ(s.openConnections(), 101u);
        char c = 0;
        EXPECT_EQ(::read(idle.back(), &c, 1), 0) << "one over the share was closed";

        // On the service's clock: still held a second before the time-out, gone at it; the other address's
        // connection, which spoke, stays.
        s.clock.advance(9);
        EXPECT_FALSE(
            talvine::test::eventually([&] { return s.openConnections() < 101; }, std::chrono::milliseconds(300)));
        s.clock.advance(1);
        EXPECT_TRUE(talvine::test::eventually([&] { return s.openConnections() == 1; }));
        EXPECT_EQ(::read(idle.front(), &c, 1), 0);
        EXPECT_EQ(other.request("GET", "/health").status, 200);
        EXPECT_EQ(talvine::server::LoopbackClient("127.0.0.1", s.port()).request("GET", "/health").status, 200);
        for (int fd : idle) ::close(fd);
    }
    ::setrlimit(RLIMIT_NOFILE, &saved);
}

} // namespace

namespace {

// A plain client: sends the whole request, then reads the whole reply; "" when sending failed (the
// service closed the link under it).
std::string sendAllThenRead(unsigned short port, const std::string& request) {
    int fd = connectTo(port);
    if (fd < 0) return "";
    std::size_t sent = 0;
    while (sent < request.size()) {
        ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            ::close(fd);
            return "";
        }
        sent += static_cast<std::size_t>(n);
    }
    std::string reply;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) reply.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return reply;
}

TEST(HttpServerLimits, ABodyOverTheLimitIsReadAwaySoThatAPlainClientReadsIts413) {
    HttpServer server("127.0.0.1", 0, 16384, [](const HttpRequest&, Respond respond) {
        respond(HttpReply{200, "text/plain", "ok", {}});
    });
    std::thread runner([&] { server.run(2, false); });
    const std::string body(2 << 20, 'x');
    const std::string request =
        "POST /public/V0.5/ HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
    int read413 = 0;
    for (int i = 0; i < 50; ++i) read413 += sendAllThenRead(server.port(), request).rfind("HTTP/1.1 413", 0) == 0;
    EXPECT_EQ(read413, 50);
    server.stop();
    runner.join();
}

} // namespace
