/*
 * Runs the curl-based HTTP client against a local test server and checks what reaches the
 * callback. Most tests start a request through await, which blocks the test thread until the
 * client's worker thread delivers the response. A response keeps two things apart: whether the
 * exchange itself worked, and which status the server sent. Other tests cover requests in flight
 * together, the rule on which addresses may be contacted, destruction with requests pending, and a
 * request started from inside a callback.
 */
#include <atomic>
#include <future>
#include <map>

#include <gtest/gtest.h>

#include "TestServer.h"
#include "platform/desktop/http/CurlHttpClient.h"
#include "platform/log/Log.h"
#include "protocol/FormCodec.h"

using namespace talvine;

namespace {

constexpr auto kGuard = std::chrono::seconds(10); // only bounds a broken test; never reached when it passes

// The response together with the id of the thread that delivered it, so a test can check where
// callbacks run.
struct Result {
    http::HttpResponse response;
    std::thread::id thread;
};

// Issues one request and waits for its callback.
template <class Start> Result await(Start start) {
    std::promise<Result> promise;
    auto future = promise.get_future();
    // The promise is captured by reference and lives in this frame, so the function may return
    // only after the callback has run.
    start([&promise](http::HttpResponse r) { promise.set_value({std::move(r), std::this_thread::get_id()}); });
    if (future.wait_for(kGuard) != std::future_status::ready) {
        ADD_FAILURE() << "no callback";
        std::abort(); // the callback still refers to this frame
    }
    return future.get();
}

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override { talvine::log::setConsole(false); }
    // As a fixture member the server outlives every client created inside a test body.
    TestServer server{8};
};

TEST_F(HttpClientTest, PostSendsTheFormAndGetsTheReplyOnTheWorkerThread) {
    http::CurlHttpClient client;
    // The blank, the ampersand, the equals sign and the non-ASCII letter all need encoding. The
    // echo must match the encoded text byte for byte, so the client may not encode it again.
    const std::string form = talvine::protocol::formEncode({{"TAG", "LOGIN"}, {"password", "a b&c=d ü"}});
    Result echo = await([&](auto cb) { client.post(server.url("/echo"), form, cb); });
    EXPECT_TRUE(echo.response.transportOk) << echo.response.error;
    EXPECT_EQ(echo.response.status, 200);
    EXPECT_EQ(echo.response.body, form);
    EXPECT_EQ(echo.response.error, "");
    EXPECT_NE(echo.thread, std::this_thread::get_id());

    Result inspect = await([&](auto cb) { client.post(server.url("/inspect"), form, cb); });
    EXPECT_EQ(inspect.response.body, "POST application/x-www-form-urlencoded");
    Result get = await([&](auto cb) { client.get(server.url("/inspect"), cb); });
    // Only the method is compared, since a GET carries no form and its content type doesn't matter
    // here.
    EXPECT_EQ(get.response.body.substr(0, 4), "GET ");
}

TEST_F(HttpClientTest, GetIsBinarySafe) {
    http::CurlHttpClient client;
    Result r = await([&](auto cb) { client.get(server.url("/binary"), cb); });
    ASSERT_TRUE(r.response.transportOk) << r.response.error;
    // The server sends each byte value once, zero included, so a body cut at the first zero byte
    // would fail here. The size must be right before the loop indexes into the body.
    ASSERT_EQ(r.response.body.size(), 256u);
    // Plain char may be signed, in which case byte 200 would compare as -56; the cast prevents
    // that.
    for (int c = 0; c < 256; ++c) EXPECT_EQ(static_cast<unsigned char>(r.response.body[c]), c);
}

TEST_F(HttpClientTest, ServerErrorArrivesAsAReplyWithItsStatus) {
    http::CurlHttpClient client;
    Result r = await([&](auto cb) { client.post(server.url("/error"), "", cb); });
    // transportOk says that a complete reply arrived, not that the server was content. A caller
    // has to look at the status as well; the error text is filled in although the transport
    // worked.
    EXPECT_TRUE(r.response.transportOk);
    EXPECT_EQ(r.response.status, 500);
    EXPECT_EQ(r.response.body, "boom");
    EXPECT_EQ(r.response.error, "HTTP status 500");
}

TEST_F(HttpClientTest, BrokenExchangesFailInTransport) {
    // A port that was just free: nothing listens there.
    std::string closedPort;
    {
        boost::asio::io_context io;
        // Port 0 lets the system pick a free port. The acceptor closes at the end of the block,
        // and the port is then without a listener.
        boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
        closedPort = "http://127.0.0.1:" + std::to_string(a.local_endpoint().port()) + "/echo";
    }
    using std::chrono::milliseconds;
    // Each row sets only the limit it is about tightly: 200 ms for the silent server, 1024 bytes
    // for the big reply. The others keep 30 s and 1 MiB, so no other limit causes the failure.
    const struct {
        const char* name;
        std::string url;
        milliseconds totalTimeout;
        std::size_t maxReplyBytes;
        const char* errorContains;
    } cases[] = {
        {"connection dropped before the reply", server.url("/close"), milliseconds(30'000), 1u << 20, ""},
        {"server never answers", server.url("/silent"), milliseconds(200), 1u << 20, "timed out"},
        {"reply over the size cap", server.url("/big"), milliseconds(30'000), 1024, "reply larger than 1024 bytes"},
        {"nothing listening", closedPort, milliseconds(30'000), 1u << 20, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        http::HttpOptions options;
        options.totalTimeout = c.totalTimeout;
        options.maxReplyBytes = c.maxReplyBytes;
        // The limits are passed on construction, so every row needs a client of its own.
        http::CurlHttpClient client(options);
        Result r = await([&](auto cb) { client.get(c.url, cb); });
        EXPECT_FALSE(r.response.transportOk);
        // No partial body is handed over: the part of the big reply that had arrived before the
        // cap is dropped.
        EXPECT_EQ(r.response.body, "");
        EXPECT_FALSE(r.response.error.empty());
        // An empty errorContains is found in any text, so those rows only require that there is
        // some error.
        EXPECT_NE(r.response.error.find(c.errorContains), std::string::npos) << r.response.error;
    }
}

TEST_F(HttpClientTest, ConcurrentRequestsEachReachTheirOwnCallback) {
    // The server answers /gate only once all eight are in, so this passes only if they are in flight together.
    http::CurlHttpClient client;
    std::mutex mutex;
    std::map<http::HttpClient::RequestId, std::string> sent, received;
    std::promise<void> allDone;
    std::atomic<int> left{8};
    std::unique_lock lock(mutex); // callbacks wait until every id is recorded
    for (int i = 0; i < 8; ++i) {
        std::string body = "request-" + std::to_string(i);
        // The callback has to exist before post returns the id, so both share this cell. It is
        // filled after the call, and the mutex makes the callback wait until then.
        auto id = std::make_shared<http::HttpClient::RequestId>(0);
        *id = client.post(server.url("/gate"), body, [&, id](http::HttpResponse r) {
            std::lock_guard inner(mutex);
            // A failure is stored as text under its id, so it shows up in the final comparison of
            // the two maps.
            received[*id] = r.transportOk ? r.body : "failed: " + r.error;
            // Only the last callback sets the promise; setting it twice would throw.
            if (--left == 0) allDone.set_value();
        });
        sent[*id] = body;
    }
    // Eight entries mean eight different ids, as a repeated id would have overwritten an earlier
    // entry.
    EXPECT_EQ(sent.size(), 8u);
    // The callbacks need this mutex. Waiting below while still holding it would block them all
    // until the guard time runs out.
    lock.unlock();
    ASSERT_EQ(allDone.get_future().wait_for(kGuard), std::future_status::ready);
    // The last callback sets the promise while it still holds the mutex, so taking the lock again
    // makes sure it has finished with the map.
    lock.lock();
    EXPECT_EQ(received, sent);
}

TEST_F(HttpClientTest, PlainHttpToAnotherHostIsRefusedWithoutTraffic) {
    http::CurlHttpClient client;
    // 192.0.2.0/24 is reserved for documentation: were the client to connect, it would time out instead.
    Result r = await([&](auto cb) { client.post("http://192.0.2.1/public/V0.5/", "TAG=LOGIN", cb); });
    EXPECT_FALSE(r.response.transportOk);
    EXPECT_EQ(r.response.error, "request refused: plain http is refused for a host that is not loopback; use https");
    // Even a refusal that needs no network comes through the worker thread, so a caller never gets
    // its callback from inside post.
    EXPECT_NE(r.thread, std::this_thread::get_id());
}

TEST(HttpClientRules, OnlyHttpsOrLoopbackHttpMayGoOut) {
    const std::pair<const char*, bool> cases[] = {
        {"https://backend.example/public/V0.5/", true},
        {"https://10.0.0.1/", true},
        {"http://127.0.0.1:8080/public/V0.5/", true},
        {"http://127.200.3.4/", true},
        {"http://localhost/", true},
        {"http://LocalHost:9/", true},
        {"http://[::1]:8080/", true},
        {"HTTP://127.0.0.1/", true},
        {"http://10.0.0.1/", false},
        {"http://backend.example/", false},
        {"http://127.0.0.1.example.com/", false},
        {"http://localhost.example.com/", false},
        {"http://[::2]/", false},
        {"http://128.0.0.1/", false},
        {"ftp://127.0.0.1/", false},
        {"file:///etc/passwd", false},
        {"not a url", false},
        {"", false},
    };
    for (const auto& [url, allowed] : cases) {
        std::string why;
        EXPECT_EQ(http::CurlHttpClient::allowed(url, why), allowed) << url << ": " << why;
        // The reason is filled exactly when the address is refused, so an allowed one must leave
        // it empty.
        EXPECT_EQ(why.empty(), allowed) << url;
    }
}

TEST_F(HttpClientTest, DestructionCancelsInFlightRequestsWithoutCallingThem) {
    // Declared outside the client's block, so the counter is still there while the destructor runs
    // and can be read after it.
    std::atomic<int> calls{0};
    {
        http::CurlHttpClient client; // default 30 s time-out: only the destructor can end these
        for (int i = 0; i < 3; ++i) client.get(server.url("/silent"), [&](http::HttpResponse) { ++calls; });
        // Waits until the server holds all three requests. Without this the client could be
        // destroyed before they were in flight, and the test would show nothing about cancelling.
        ASSERT_TRUE(server.waitForSilent(3));
    }
    EXPECT_EQ(calls.load(), 0);
}

// The second request is started on the worker thread, inside the first one's callback. A client
// that held its own lock during a callback, or waited there for the worker, would hang here until
// the guard time ends.
TEST_F(HttpClientTest, CallbackMayStartTheNextRequest) {
    http::CurlHttpClient client;
    std::promise<http::HttpResponse> second;
    client.get(server.url("/echo"), [&](http::HttpResponse) {
        client.post(server.url("/echo"), "again", [&](http::HttpResponse r) { second.set_value(std::move(r)); });
    });
    auto f = second.get_future();
    ASSERT_EQ(f.wait_for(kGuard), std::future_status::ready);
    EXPECT_EQ(f.get().body, "again");
}

} // namespace
