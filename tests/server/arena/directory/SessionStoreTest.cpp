// Sessions where every gateway finds them, on a real PostgreSQL server started by the test: frames kept
// before they leave and given back after the client's number once and in order, trimmed by acknowledgement,
// and a dead gateway's session taken over by exactly one of the gateways its players reach.
#include "arena/directory/SessionStore.h"

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "PostgresServer.h"
#include "arena/directory/RoomDirectory.h"

namespace talvine::test {
namespace {

using arena::directory::RoomDirectory;
using arena::directory::SessionStore;
using arena::directory::StoredFrame;

class Sessions : public ::testing::Test {
public:
    void SetUp() override { RoomDirectory(db.url(), "setup").migrate(); }
    static std::vector<std::uint64_t> seqs(const std::vector<StoredFrame>& frames) {
        std::vector<std::uint64_t> out;
        out.reserve(frames.size());
        for (const auto& f : frames) out.push_back(f.seq);
        return out;
    }
    PostgresServer::Database db = PostgresServer::shared().newDatabase();
};

TEST_F(Sessions, FramesAreGivenBackAfterTheClientsNumberOnceAndInOrderUntilAcknowledged) {
    SessionStore g1(db.url(), "g1");
    ASSERT_TRUE(g1.open("g1-s1", 42, R"({"rating":1500})", 1000));
    EXPECT_FALSE(g1.open("g1-s1", 43, "{}", 1000)) << "an id is one session's";
    ASSERT_TRUE(g1.open("g1-s2", 43, "{}", 1000));
    // Bodies as the wire has them, quotes, backslashes and all; written as data, never as the statement.
    const std::string odd = R"("ev":"chat","text":"it's \"x\" \\ '); DROP TABLE arena.sessions; --","n":"é€𝄞")";
    g1.keep({{"g1-s1", 1, "\"a\":1}"}, {"g1-s1", 2, odd}, {"g1-s2", 1, "\"b\":1}"}});
    g1.keep({{"g1-s1", 3, "\"c\":3}"}, {"g1-s1", 2, "\"other\":0}"}}); // 2 again: stored once, as first
    EXPECT_EQ(seqs(g1.framesAfter("g1-s1", 0)), (std::vector<std::uint64_t>{1, 2, 3}));
    EXPECT_EQ(g1.framesAfter("g1-s1", 1).at(0).body, odd);
    EXPECT_EQ(seqs(g1.framesAfter("g1-s2", 0)), (std::vector<std::uint64_t>{1}));

    g1.acknowledge("g1-s1", 2);
    EXPECT_EQ(seqs(g1.framesAfter("g1-s1", 0)), (std::vector<std::uint64_t>{3})) << "acknowledged: forgotten";
    g1.acknowledge("g1-s1", 1); // late and lower: changes nothing
    EXPECT_EQ(g1.find("g1-s1")->acked, 2u);
    g1.update("g1-s1", R"({"rating":1512})", 2000);
    EXPECT_EQ(g1.find("g1-s1")->state, R"({"rating": 1512})");

    std::vector<StoredFrame> tooMany(SessionStore::kMaxBatch + 1, StoredFrame{"g1-s1", 9, "{}"});
    EXPECT_THROW(g1.keep(tooMany), std::invalid_argument);
    g1.close("g1-s1");
    EXPECT_FALSE(g1.find("g1-s1"));
    EXPECT_TRUE(g1.framesAfter("g1-s1", 0).empty()) << "its frames went with it";
}

TEST_F(Sessions, ADeadGatewaysSessionIsTakenOverByExactlyOneGatewayAndTheDeadOneWritesNoMore) {
    SessionStore g1(db.url(), "g1");
    ASSERT_TRUE(g1.open("g1-s1", 42, "{}", 1000));
    g1.keep({{"g1-s1", 1, "\"a\":1}"}, {"g1-s1", 2, "\"a\":2}"}});
    g1.acknowledge("g1-s1", 1);

    // The player's recovery reaches two gateways at once (a retry through the balancer).
    std::vector<std::unique_ptr<SessionStore>> others;
    for (const char* id : {"g2", "g3", "g4", "g5"}) others.push_back(std::make_unique<SessionStore>(db.url(), id));
    std::atomic<int> won{0}, ready{0};
    std::vector<std::thread> racing;
    racing.reserve(others.size());
    for (auto& g : others)
        racing.emplace_back([&, store = g.get()] {
            ++ready;
            while (ready < 4) std::this_thread::yield();
            if (auto s = store->takeOver("g1-s1", "g1")) {
                ++won;
                EXPECT_EQ(s->acked, 1u);
            }
        });
    for (auto& t : racing) t.join();
    ASSERT_EQ(won, 1);
    const std::string owner = g1.find("g1-s1")->gateway;
    EXPECT_NE(owner, "g1");

    g1.keep({{"g1-s1", 3, "\"late\":3}"}}); // the old gateway, not quite dead, is fenced off
    EXPECT_EQ(seqs(g1.framesAfter("g1-s1", 1)), (std::vector<std::uint64_t>{2})) << "resent once: 2 alone";
    SessionStore now(db.url(), owner);
    now.keep({{"g1-s1", 3, "\"new\":3}"}});
    EXPECT_EQ(now.framesAfter("g1-s1", 2).at(0).body, "\"new\":3}");
}

} // namespace
} // namespace talvine::test
