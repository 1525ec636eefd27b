// The talvine-arena program itself: its help, its readiness line, a clean stop that gives the stakes
// of a game in progress back, and the descriptors it takes.
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <array>
#include <csignal>
#include <fstream>
#include <sstream>

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <nlohmann/json.hpp>

#include "ArenaFixture.h"
#include "Eventually.h"
#include "ServerChild.h"
#include "common/DescriptorLimit.h"
#include "common/LoopbackClient.h"

namespace talvine::test {
namespace {

namespace asio = boost::asio;

const std::string kProgram = std::string(TALVINE_BIN_DIR) + "/talvine-arena";

std::filesystem::path writeSecret() {
    auto secret = std::filesystem::temp_directory_path() / ("arena-secret-" + std::to_string(::getpid()));
    std::ofstream(secret) << kInternalSecret << "\n";
    return secret;
}

asio::ip::tcp::socket connectFrom(asio::io_context& io, const std::string& from, unsigned short port) {
    asio::ip::tcp::socket s(io);
    s.open(asio::ip::tcp::v4());
    s.bind({asio::ip::make_address(from), 0});
    s.connect({asio::ip::make_address("127.0.0.1"), port});
    return s;
}

// Something to read (bytes, or the end) within ms.
bool readableWithin(asio::ip::tcp::socket& s, int ms) {
    pollfd p{s.native_handle(), POLLIN, 0};
    return ::poll(&p, 1, ms) == 1;
}

// No listening line appears when only help is asked for, so start returns 0 here. The wait status
// is then checked in two steps: WIFEXITED rules out death by a signal, and only then does
// WEXITSTATUS mean anything.
TEST(ArenaProgram, HelpNamesTheOptions) {
    ServerChild p;
    EXPECT_EQ(p.start({kProgram, "--help"}), 0) << "no listening line";
    const int status = p.stop(0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (const char* option : {"--listen", "--backend-url", "--internal-secret-file", "--config"})
        EXPECT_NE(p.output().find(option), std::string::npos) << option;
}

TEST_F(ArenaFixture, StoppingTheProgramGivesTheStakesOfAGameInProgressBack) {
    const auto secret = writeSecret();
    ServerChild p;
    const auto port =
        p.start({kProgram, "--listen", "127.0.0.1:0", "--backend-url",
                 "http://127.0.0.1:" + std::to_string(backend.port()), "--internal-secret-file", secret.string()});
    ASSERT_NE(port, 0) << p.output();

    Player a, b;
    for (Player* q : {&a, &b}) {
        q->account = backend.registerUser("", "pw secret", "P");
        backend.deposit(q->account, 100);
        q->client = std::make_unique<ArenaClient>(port);
        ASSERT_EQ((*q)->connect(q->id(), q->account.token).code, 0);
    }
    auto created = a->create(40, 1);
    const std::string room = created.room->id;
    a->roomOp(rooms::op::Join, room);
    a->roomOp(rooms::op::Subscribe, room);
    a->chat(room, gameRequest("A"));
    b->joinByProperties(40, 1);
    b->roomOp(rooms::op::Subscribe, room);
    b->chat(room, gameRequest("B"));
    ASSERT_NE(a->waitTag(tags::StartDeal), "");
    ASSERT_EQ(balance(a)["deposit_coin"], 60);

    const int status = p.stop(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << p.output();
    auto stopped = read<messages::DrawGame>(a->waitTag(tags::DrawGame));
    ASSERT_TRUE(stopped) << "the boards end";
    EXPECT_EQ(stopped->reason, messages::EndReason::Stopped);
    EXPECT_EQ(balance(a)["deposit_coin"], 100) << "abandoned: the stake is back";
    EXPECT_EQ(balance(b)["deposit_coin"], 100);
    EXPECT_EQ(history(a)[0]["result"], "abandoned");
    std::filesystem::remove(secret);
}

// Started under a soft limit of 1024 descriptors, the arena takes the hard one: four addresses holding
// 255 links each (below the cap of 256 an address) leave a player from a fifth served, the cap of an
// address still holds, and a refusal is logged.
TEST_F(ArenaFixture, ALowSoftDescriptorLimitIsRaisedAtStart) {
    rlimit own{};
    ::getrlimit(RLIMIT_NOFILE, &own);
    if (server::raiseDescriptorLimit() < 1200) GTEST_SKIP() << "the hard limit leaves no room above 1024";
    const std::string hard = own.rlim_max == RLIM_INFINITY ? "unlimited" : std::to_string(own.rlim_max);
    const auto secret = writeSecret();
    const auto config = secret.string() + ".json";
    std::ofstream(config) << R"({"handshake_seconds": 3600, "quiet_seconds": 3600})";
    ServerChild p;
    const auto port = p.start({"prlimit", "--nofile=1024:" + hard, kProgram, "--listen", "127.0.0.1:0", "--backend-url",
                               "http://127.0.0.1:" + std::to_string(backend.port()), "--internal-secret-file",
                               secret.string(), "--config", config});
    ASSERT_NE(port, 0) << p.output();

    asio::io_context io;
    std::vector<asio::ip::tcp::socket> held;
    held.reserve(4 * 255 + 1);
    for (int address = 2; address <= 5; ++address)
        for (int i = 0; i < 255; ++i) held.push_back(connectFrom(io, "127.0.0." + std::to_string(address), port));
    // The fifth address's handshake is answered (asked with a bound first: a client waits for ever on an
    // arena that stopped accepting).
    auto probe = connectFrom(io, "127.0.0.1", port);
    asio::write(probe, asio::buffer(std::string_view("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                                     "Connection: Upgrade\r\nSec-WebSocket-Key: "
                                                     "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")));
    ASSERT_TRUE(readableWithin(probe, 10'000)) << "no answer past the soft limit\n" << p.output();
    std::array<char, 12> status{};
    asio::read(probe, asio::buffer(status));
    EXPECT_EQ(std::string_view(status.data(), status.size()), "HTTP/1.1 101");
    auto account = backend.registerUser("", "pw secret", "Fifth");
    ArenaClient fifth(port);
    EXPECT_EQ(fifth.connect(std::to_string(account.id), account.token).code, 0) << "its login checked and served";

    // An address's 256th link is taken, its 257th closed, and that is logged.
    held.push_back(connectFrom(io, "127.0.0.2", port));
    auto over = connectFrom(io, "127.0.0.2", port);
    ASSERT_TRUE(readableWithin(over, 10'000));
    char byte = 0;
    boost::system::error_code ec;
    over.read_some(asio::buffer(&byte, 1), ec);
    EXPECT_TRUE(ec == asio::error::eof || ec == asio::error::connection_reset) << ec.message();
    EXPECT_TRUE(eventually([&] { return p.output().find("connection(s) refused") != std::string::npos; }))
        << p.output();
    EXPECT_FALSE(readableWithin(held.back(), 0)) << "the 256th is held";
    p.stop(SIGTERM);
    std::filesystem::remove(secret);
    std::filesystem::remove(config);
}

// With --log-format json every line is one JSON object, and a line logged for a client's request carries
// that request's id. The backend echoes a fit X-Request-Id and gives a request without one (or with an
// unfit one) an id of its own.
TEST_F(ArenaFixture, JsonLogLinesCarryTheRequestTheyWereLoggedFor) {
    const auto secret = writeSecret();
    ServerChild p;
    const auto port = p.start({kProgram, "--listen", "127.0.0.1:0", "--backend-url",
                               "http://127.0.0.1:" + std::to_string(backend.port()), "--internal-secret-file",
                               secret.string(), "--log-format", "json"});
    ASSERT_NE(port, 0) << p.output();
    auto account = backend.registerUser("", "pw secret", "P");
    ArenaClient client(port);
    EXPECT_NE(client.connect(std::to_string(account.id + 1), account.token).code, 0) << "another user's login";
    ASSERT_TRUE(eventually([&] { return p.output().find("connect refused") != std::string::npos; })) << p.output();
    p.stop(SIGTERM);
    std::istringstream lines(p.output());
    int refusals = 0;
    for (std::string line; std::getline(lines, line);) {
        const auto j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_TRUE(j.is_object()) << line;
        for (const char* key : {"time", "level", "program", "msg"}) EXPECT_TRUE(j.contains(key)) << key << ": " << line;
        if (j.value("msg", "").starts_with("connect refused")) {
            ++refusals;
            EXPECT_FALSE(j.value("request", "").empty()) << line;
        }
    }
    EXPECT_EQ(refusals, 1);
    std::filesystem::remove(secret);

    server::LoopbackClient http("127.0.0.1", backend.port());
    EXPECT_EQ(http.request("GET", "/health", "", "", {{"X-Request-Id", "trace-42"}}).header("X-Request-Id"),
              "trace-42");
    const std::string made =
        http.request("GET", "/health", "", "", {{"X-Request-Id", "two words"}}).header("X-Request-Id");
    EXPECT_EQ(made.size(), 16u) << made;
    EXPECT_NE(made, http.request("GET", "/health").header("X-Request-Id"));
}

} // namespace
} // namespace talvine::test
