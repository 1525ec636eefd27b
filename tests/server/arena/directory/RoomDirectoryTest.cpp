// The cluster's directory on a real PostgreSQL server started by the test: nodes that beat and die, the
// least loaded live host, room ids unique across hosts, and seats that are never given twice, however many
// joiners race for the last one.
#include "arena/directory/RoomDirectory.h"

#include <atomic>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "PostgresServer.h"

namespace talvine::test {
namespace {

using arena::directory::Role;
using arena::directory::RoomDirectory;
using arena::directory::RoomState;

constexpr server::Millis kT0 = 1'700'000'000'000;

class Directory : public ::testing::Test {
public:
    // A node's view of the test's directory (each node has its own connections, as separate processes do).
    std::unique_ptr<RoomDirectory> node(const std::string& id, Role role, server::Millis at = kT0) {
        auto d = std::make_unique<RoomDirectory>(db.url(), id, 2);
        d->migrate();
        d->join(role, "127.0.0.1:" + std::to_string(7000 + static_cast<int>(id.size())), at);
        return d;
    }

    PostgresServer::Database db = PostgresServer::shared().newDatabase();
};

TEST_F(Directory, NodesStartingAtOnceEachApplyTheSchemaWithoutError) {
    std::vector<std::thread> nodes;
    nodes.reserve(4);
    std::atomic<int> failed{0};
    for (int i = 0; i < 4; ++i)
        nodes.emplace_back([&, i] {
            try {
                RoomDirectory d(db.url(), std::string("n") + static_cast<char>('0' + i));
                d.migrate();
                d.join(Role::Host, "127.0.0.1:1", kT0);
            } catch (const std::exception&) {
                ++failed;
            }
        });
    for (auto& t : nodes) t.join();
    EXPECT_EQ(failed, 0);
}

TEST_F(Directory, RoomsGoToTheLeastLoadedLiveHostAndADeadOneIsCollectedWithItsRooms) {
    auto gate = node("g1", Role::Gateway);
    auto h1 = node("h1", Role::Host), h2 = node("h2", Role::Host);
    EXPECT_EQ(gate->leastLoadedHost(kT0)->id, "h1") << "equals: the first id";
    ASSERT_TRUE(h1->addRoom("AAAAAA", 1, 50, 2, kT0));
    EXPECT_TRUE(h1->beat(kT0 + 5000, 1));
    EXPECT_TRUE(h2->beat(kT0 + 5000, 0));
    EXPECT_EQ(gate->leastLoadedHost(kT0 + 5000)->id, "h2");
    EXPECT_FALSE(h2->addRoom("AAAAAA", 2, 0, 2, kT0)) << "an id is unique across hosts";
    EXPECT_EQ(gate->hostOf("AAAAAA"), "h1");

    // h2 stops beating; 15 s after its last beat it is dead: no longer chosen, its rooms unclaimable.
    ASSERT_TRUE(h2->addRoom("CCCCCC", 1, 70, 2, kT0 + 6000));
    EXPECT_TRUE(h1->beat(kT0 + 15000, 1));
    EXPECT_TRUE(gate->beat(kT0 + 15000));
    EXPECT_EQ(gate->leastLoadedHost(kT0 + 19999)->id, "h2") << "alive until 15 s after its beat";
    EXPECT_EQ(gate->leastLoadedHost(kT0 + 20000)->id, "h1");
    EXPECT_FALSE(gate->claimSeat(70, kT0 + 20000)) << "a dead host's room is not offered";
    EXPECT_TRUE(gate->collectDead(kT0 + 19999).empty());
    EXPECT_EQ(gate->collectDead(kT0 + 20000), std::vector<std::string>{"h2"});
    EXPECT_TRUE(gate->collectDead(kT0 + 20000).empty()) << "each dead node is collected once";
    EXPECT_FALSE(gate->hostOf("CCCCCC")) << "its rooms went with it";
    EXPECT_FALSE(h2->beat(kT0 + 21000, 1)) << "a host given up for dead learns it at its next beat";
    EXPECT_FALSE(gate->node("h2"));

    // An id is one live node's; a host that comes back under its id once its row is dead starts afresh.
    RoomDirectory twin(db.url(), "h1");
    EXPECT_THROW(twin.join(Role::Host, "127.0.0.1:7998", kT0 + 22000), std::runtime_error);
    EXPECT_EQ(gate->hostOf("AAAAAA"), "h1") << "the live one keeps its rooms";
    EXPECT_TRUE(h1->join(Role::Host, "127.0.0.1:7999", kT0 + 30000)) << "told it had a life before";
    EXPECT_FALSE(gate->hostOf("AAAAAA"));
    EXPECT_EQ(gate->node("h1")->address, "127.0.0.1:7999");
    h1->leave();
    EXPECT_FALSE(gate->leastLoadedHost(kT0 + 30000)) << "no host lives";
    EXPECT_FALSE(h1->join(Role::Host, "127.0.0.1:7999", kT0 + 30000)) << "left: nothing to end";
}

TEST_F(Directory, SeatsAreTakenByIdOrClaimedByStakeOnceAndGivenBack) {
    auto gate = node("g1", Role::Gateway);
    auto h1 = node("h1", Role::Host), h2 = node("h2", Role::Host);
    ASSERT_TRUE(h1->addRoom("PRIVAT", 2, 50, 2, kT0));
    ASSERT_TRUE(h2->addRoom("STAKE1", 1, 50, 2, kT0 + 1));
    ASSERT_TRUE(h1->addRoom("STAKE2", 1, 50, 2, kT0 + 2));
    ASSERT_TRUE(h1->addRoom("OTHER1", 1, 60, 2, kT0));

    // By stake: the oldest room at that fee, whatever host holds it; a private table never.
    auto first = gate->claimSeat(50, kT0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->roomId, "STAKE1");
    EXPECT_EQ(first->host, "h2");
    EXPECT_EQ(gate->claimSeat(50, kT0)->roomId, "STAKE1");
    EXPECT_EQ(gate->claimSeat(50, kT0)->roomId, "STAKE2") << "STAKE1 is full";
    gate->giveSeat("STAKE1"); // a host that refused the join
    EXPECT_EQ(gate->claimSeat(50, kT0)->roomId, "STAKE1");
    EXPECT_EQ(gate->claimSeat(50, kT0)->roomId, "STAKE2");
    EXPECT_FALSE(gate->claimSeat(50, kT0)) << "every stake room is full: the joiner makes one";

    // By id: one statement finds the host and takes the seat.
    EXPECT_EQ(gate->takeSeat("PRIVAT")->host, "h1");
    EXPECT_TRUE(gate->takeSeat("PRIVAT"));
    EXPECT_FALSE(gate->takeSeat("PRIVAT")) << "full";
    EXPECT_FALSE(gate->takeSeat("NOSUCH"));
    for (int i = 0; i < 3; ++i) gate->giveSeat("PRIVAT");
    EXPECT_TRUE(gate->takeSeat("PRIVAT"));
    EXPECT_TRUE(gate->takeSeat("PRIVAT"));
    EXPECT_FALSE(gate->takeSeat("PRIVAT")) << "never more seats than the room has";

    // A room whose game started, or that closes, has no seat to give.
    h1->setState("OTHER1", RoomState::Playing);
    EXPECT_FALSE(gate->claimSeat(60, kT0));
    EXPECT_FALSE(gate->takeSeat("OTHER1"));
    h2->removeRoom("OTHER1");
    EXPECT_EQ(gate->hostOf("OTHER1"), "h1") << "a host removes only its own rooms";
    h1->removeRoom("OTHER1");
    EXPECT_FALSE(gate->hostOf("OTHER1"));
}

// Across hosts as within one: the closest rating within the band of the one who waits (100 wide at first,
// 10 more a second), the oldest room of equals.
TEST_F(Directory, AClaimByRatingTakesTheClosestWaitingPlayerWithinTheirBand) {
    auto gate = node("g1", Role::Gateway);
    auto h1 = node("h1", Role::Host), h2 = node("h2", Role::Host);
    const server::Millis now = kT0 + 60'000;
    ASSERT_TRUE(gate->beat(now) && h1->beat(now) && h2->beat(now));
    struct Waiting {
        RoomDirectory* host;
        const char* room;
        int rating;
        server::Millis since;
    };
    for (const Waiting& w : {Waiting{h1.get(), "R1500", 1500, now}, Waiting{h2.get(), "R1800", 1800, now - 60'000},
                             Waiting{h1.get(), "R1620", 1620, now}, Waiting{h2.get(), "R1620B", 1620, now}}) {
        ASSERT_TRUE(w.host->addRoom(w.room, 1, 50, 2, w.since));
        w.host->setWaiting(w.room, w.rating, w.since);
        ASSERT_TRUE(gate->takeSeat(w.room)) << "the one who waits has the other seat";
    }
    auto claim = [&](int rating) {
        auto seat = gate->claimSeat(50, rating, now, 100, 10);
        return seat ? seat->roomId : std::string("none");
    };
    EXPECT_EQ(claim(2600), "none") << "past even the widened band (100 + 10 x 60 = 700)";
    EXPECT_EQ(claim(2500), "R1800") << "gap 700: within the band of the one who waited a minute";
    gate->giveSeat("R1800");
    EXPECT_EQ(claim(1600), "R1620") << "the closest; of equals the oldest";
    EXPECT_EQ(claim(1600), "R1620B");
    EXPECT_EQ(claim(1600), "R1500") << "gap 100: the band's edge";
    EXPECT_EQ(claim(1600), "R1800") << "gap 200, in the widened band";
    h1->setWaiting("R1500", std::nullopt, now);
    gate->giveSeat("R1500");
    EXPECT_EQ(claim(3000), "R1500") << "nobody rated waits there: taken as close";
}

// Eight joiners on four connections each of two gateways race for the one free seat at a stake, rooms on
// both hosts full but one: exactly one gets it.
TEST_F(Directory, OfJoinersRacingForTheLastSeatAcrossHostsExactlyOneGetsIt) {
    auto h1 = node("h1", Role::Host), h2 = node("h2", Role::Host);
    // Kept across rounds: after the first, each races on connections already open.
    std::vector<std::unique_ptr<RoomDirectory>> gateways;
    for (const char* id : {"g1", "g2"}) gateways.push_back(std::make_unique<RoomDirectory>(db.url(), id, 4));
    for (int round = 0; round < 20; ++round) {
        const std::int64_t fee = 100 + round;
        const std::string last = "LAST" + std::to_string(round);
        ASSERT_TRUE(h1->addRoom("FULA" + std::to_string(round), 1, fee, 1, kT0));
        ASSERT_TRUE(h2->addRoom(last, 1, fee, 1, kT0 + 1));
        ASSERT_TRUE(h1->claimSeat(fee, kT0)) << "the first room fills";

        std::atomic<int> ready{0}, won{0}, failed{0};
        std::vector<std::string> winners(8);
        std::vector<std::thread> joiners;
        joiners.reserve(8);
        for (int j = 0; j < 8; ++j)
            joiners.emplace_back([&, j] {
                RoomDirectory& gate = *gateways[j % 2];
                ++ready;
                while (ready < 8) std::this_thread::yield();
                try {
                    if (auto seat = gate.claimSeat(fee, kT0)) {
                        ++won;
                        winners[j] = seat->roomId;
                    }
                } catch (const std::exception&) {
                    ++failed; // a loser is told there is no seat, not given an error
                }
            });
        for (auto& t : joiners) t.join();
        ASSERT_EQ(won, 1) << "round " << round;
        EXPECT_EQ(failed, 0);
        EXPECT_EQ(std::set<std::string>(winners.begin(), winners.end()), (std::set<std::string>{"", last}));
    }
}

} // namespace
} // namespace talvine::test
