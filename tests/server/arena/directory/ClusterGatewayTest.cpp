// Two gateways and two room hosts in-process, each on a hand-advanced clock of its own, with their directory
// on a real PostgreSQL server and the real backend: players on different gateways meet in rooms on the hosts,
// chat and play, and their stakes are settled exactly once.
#include <csignal>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "../ArenaFixture.h"
#include "PostgresServer.h"
#include "ServerChild.h"
#include "arena/directory/RoomDirectory.h"

namespace talvine::test {
namespace {

class ClusterGateway : public ArenaFixture {
public:
    void SetUp() override { startNodes({"h1", "h2", "g1", "g2"}); }
    // In-process nodes, each on a clock of its own that starts at start (seconds of the wall clock; 0: the default).
    void startNodes(std::initializer_list<const char*> ids, std::int64_t start = 0) {
        for (const char* id : ids) {
            arena::ArenaOptions o;
            o.backendUrl = "http://127.0.0.1:" + std::to_string(backend.port());
            o.internalSecret = kInternalSecret;
            o.settings = relaxed();
            o.cluster.directoryUrl = db.url();
            o.cluster.nodeId = id;
            o.cluster.gateway = id[0] == 'g';
            auto clock = start ? std::make_shared<server::ManualClock>(start) : std::make_shared<server::ManualClock>();
            auto node = std::make_unique<arena::Arena>(o, clock);
            node->start();
            nodes.push_back(std::move(node));
        }
    }
    void TearDown() override { nodes.clear(); }

    arena::Arena& host(int i) { return *nodes[static_cast<std::size_t>(i)]; }
    unsigned short gateway(int i) { return nodes[2 + static_cast<std::size_t>(i)]->port(); }
    int roomsOn(int i) {
        int n = 0;
        host(i).inside([&] { n = static_cast<int>(host(i).service().roomCount()); });
        return n;
    }
    // Both hosts' clocks move (the game's timers run on the room's host).
    void advance(server::Millis ms) {
        host(0).advance(ms);
        host(1).advance(ms);
    }
    static std::string line(const Player& from, const std::string& text) {
        return messages::write(messages::Chat{"Player", text, from.account.id});
    }

    // a and b, on their gateways, chat in the room and play it to a's or b's win; returns the winner.
    Player& chatAndPlay(Player& a, Player& b, const std::string& room) {
        b->chat(room, line(b, "hello from the other gateway"));
        for (Player* p : {&a, &b})
            EXPECT_NE((*p)->waitTag(tags::Chat).find("hello from the other gateway"), std::string::npos);
        advance(2000);
        auto turn = read<messages::Turn>(a->waitTag(tags::Turn));
        EXPECT_TRUE(turn.has_value());
        EXPECT_NE(b->waitTag(tags::Turn), "");
        Player& first = turn && turn->player == a.account.id ? a : b;
        Player& second = &first == &a ? b : a;
        for (int i = 0; i < 3; ++i) {
            play(first, second, room, 0);
            play(second, first, room, 1);
        }
        play(first, second, room, 0);
        for (Player* p : {&a, &b}) {
            auto won = read<messages::WinnerPlayer>((*p)->waitTag(tags::WinnerPlayer));
            EXPECT_TRUE(won && won->player == first.account.id);
        }
        return first;
    }
    // The settlement both are told, and what the backend holds: the winner's prize, the loser's stake gone.
    void settledExactly(Player& winner, Player& loser, std::int64_t stake) {
        std::int64_t prize = 0;
        for (Player* p : {&winner, &loser}) {
            auto settled = read<messages::StakeSettled>((*p)->waitTag(tags::StakeSettled));
            ASSERT_TRUE(settled);
            EXPECT_EQ(settled->stake, stake);
            EXPECT_EQ(settled->winner, winner.account.id);
            prize = settled->prize;
        }
        EXPECT_EQ(prize, stake * 2 * 9 / 10) << "the pot less 10 % commission";
        ASSERT_TRUE(waitForHistory(winner));
        EXPECT_EQ(balance(winner)["coin"], prize);
        EXPECT_EQ(balance(loser)["coin"], 0);
        for (Player* p : {&winner, &loser}) EXPECT_EQ(balance(*p)["deposit_coin"], 100 - stake);
        EXPECT_EQ(history(winner).size(), 1u) << "settled once";
        EXPECT_EQ(history(loser).size(), 1u);
        EXPECT_EQ(backend.command({"ledger", "--data", backend.dataDir().string()}), 0);
    }

    PostgresServer::Database db = PostgresServer::shared().newDatabase();
    std::vector<std::unique_ptr<arena::Arena>> nodes; // h1, h2, g1, g2
};

TEST_F(ClusterGateway, PlayersOnTwoGatewaysMeetAtAStakeChatAndPlayToASettledResult) {
    Player a = player(100, "Asha", gateway(0)), b = player(100, "Ravi", gateway(1));
    auto created = a->create(40, 1);
    ASSERT_EQ(created.code, 0) << created.error;
    const std::string room = created.room->id;
    EXPECT_EQ(roomsOn(0) + roomsOn(1), 1);
    ASSERT_EQ(a->roomOp(rooms::op::Join, room).code, 0);
    ASSERT_EQ(a->roomOp(rooms::op::Subscribe, room).code, 0);
    a->chat(room, gameRequest("Asha"));
    // b's gateway claims the seat in the directory once the host has listed the room.
    rooms::ServiceFrame joined;
    ASSERT_TRUE(eventually([&] { return (joined = b->joinByProperties(40, 1)).code == 0; })) << joined.error;
    EXPECT_EQ(joined.room->id, room);
    ASSERT_EQ(b->roomOp(rooms::op::Subscribe, room).code, 0);
    b->chat(room, gameRequest("Ravi"));
    EXPECT_NE(a->waitTag(tags::StartDeal), "");
    EXPECT_NE(b->waitTag(tags::StartDeal), "");
    EXPECT_EQ(balance(a)["deposit_coin"], 60);

    Player& winner = chatAndPlay(a, b, room);
    settledExactly(winner, &winner == &a ? b : a, 40);
}

TEST_F(ClusterGateway, APrivateTableIsJoinedByItsCodeFromTheOtherGateway) {
    Player a = player(100, "Asha", gateway(0)), b = player(100, "Ravi", gateway(1));
    // A first room makes the other host the least loaded: the private table goes there.
    ASSERT_EQ(a->create(10, 1).code, 0);
    advance(5000); // the hosts' beats write their room counts
    arena::directory::RoomDirectory view(db.url(), "test");
    ASSERT_TRUE(eventually([&] { return view.node("h1")->rooms + view.node("h2")->rooms == 1; }));
    auto created = a->create(30, 2);
    ASSERT_EQ(created.code, 0) << created.error;
    const std::string room = created.room->id;
    EXPECT_EQ(roomsOn(0), 1);
    EXPECT_EQ(roomsOn(1), 1);
    ASSERT_EQ(a->roomOp(rooms::op::Join, room).code, 0);
    ASSERT_EQ(a->roomOp(rooms::op::Subscribe, room).code, 0);
    a->chat(room, gameRequest("Asha"));
    EXPECT_EQ(b->joinByProperties(30, 2).code, rooms::code::NotFound) << "a private table only by its code";
    EXPECT_EQ(b->roomOp(rooms::op::Join, "ZZZZZZ").code, rooms::code::NotFound);
    rooms::ServiceFrame joined;
    ASSERT_TRUE(eventually([&] { return (joined = b->roomOp(rooms::op::Join, room)).code == 0; })) << joined.error;
    ASSERT_EQ(b->roomOp(rooms::op::Subscribe, room).code, 0);
    b->chat(room, gameRequest("Ravi"));
    EXPECT_NE(a->waitTag(tags::StartDeal), "");
    EXPECT_NE(b->waitTag(tags::StartDeal), "");
    // A third player cannot take the seat given.
    Player c = player(100, "Mira", gateway(1));
    EXPECT_EQ(c->roomOp(rooms::op::Join, room).code, rooms::code::Full);

    Player& winner = chatAndPlay(a, b, room);
    settledExactly(winner, &winner == &a ? b : a, 30);
}

TEST_F(ClusterGateway, EightPlayersOnBothGatewaysRaceForOneLastSeatAndExactlyOneGetsIt) {
    Player a = player(100, "Asha", gateway(0));
    const std::string room = a->create(20, 1).room->id;
    ASSERT_EQ(a->roomOp(rooms::op::Join, room).code, 0);
    arena::directory::RoomDirectory view(db.url(), "test");
    ASSERT_TRUE(eventually([&] { return view.hostOf(room).has_value(); })) << "listed";
    std::vector<Player> racers;
    racers.reserve(8);
    for (int i = 0; i < 8; ++i) racers.push_back(player(100, "Racer", gateway(i % 2)));
    rooms::Request r;
    r.op = std::string(rooms::op::JoinProperties);
    r.properties = {{"FEE", 20}, {"ROOM_TYPE", 1}};
    r.hasProperties = true;
    std::vector<std::uint64_t> asked;
    asked.reserve(racers.size());
    for (auto& p : racers) asked.push_back(p->send(r)); // all at once, before any answer
    int seated = 0;
    for (std::size_t i = 0; i < racers.size(); ++i) {
        auto f = racers[i]->replyTo(asked[i]);
        if (f.code == rooms::code::Ok) {
            ++seated;
            EXPECT_EQ(f.room->id, room);
        } else {
            EXPECT_TRUE(f.code == rooms::code::NotFound || f.code == rooms::code::Full) << int(f.code) << f.error;
        }
    }
    EXPECT_EQ(seated, 1);
    std::size_t members = 0;
    for (int i = 0; i < 2; ++i)
        host(i).inside([&] {
            if (arena::Room* rm = host(i).service().rooms().find(room)) members = rm->members.size();
        });
    EXPECT_EQ(members, 2u);
}

// A real host process killed mid-game under two in-process gateways (their clocks on the wall's, which the
// killed host wrote its beats with).
class ClusterHostLost : public ClusterGateway {
public:
    void SetUp() override {
        std::ofstream(secret) << kInternalSecret << "\n";
        hostPort =
            host2.start({std::string(TALVINE_BIN_DIR) + "/talvine-arena", "--listen", "127.0.0.1:0", "--backend-url",
                         "http://127.0.0.1:" + std::to_string(backend.port()), "--internal-secret-file",
                         secret.string(), "--role", "host", "--directory", db.url(), "--node-id", "h2"});
        ASSERT_NE(hostPort, 0) << host2.output();
        startNodes({"g1", "g2"}, server::SystemClock().now());
    }
    void TearDown() override {
        ClusterGateway::TearDown();
        std::filesystem::remove(secret);
    }
    unsigned short gateway(int i) { return nodes[static_cast<std::size_t>(i)]->port(); }

    std::filesystem::path secret =
        std::filesystem::temp_directory_path() / ("cluster-secret-" + std::to_string(::getpid()));
    ServerChild host2;
    unsigned short hostPort = 0;
};

TEST_F(ClusterHostLost, BothPlayersAreToldAndTheStakesComeBackOnceWithinTheDeadHostTime) {
    Player a = player(100, "Asha", gateway(0)), b = player(100, "Ravi", gateway(1));
    auto created = a->create(40, 1);
    ASSERT_EQ(created.code, 0) << created.error;
    const std::string room = created.room->id;
    ASSERT_EQ(a->roomOp(rooms::op::Join, room).code, 0);
    ASSERT_EQ(a->roomOp(rooms::op::Subscribe, room).code, 0);
    a->chat(room, gameRequest("Asha"));
    rooms::ServiceFrame joined;
    ASSERT_TRUE(eventually([&] { return (joined = b->joinByProperties(40, 1)).code == 0; })) << joined.error;
    ASSERT_EQ(b->roomOp(rooms::op::Subscribe, room).code, 0);
    b->chat(room, gameRequest("Ravi"));
    ASSERT_NE(a->waitTag(tags::StartDeal), "");
    ASSERT_NE(b->waitTag(tags::StartDeal), "");
    ASSERT_EQ(balance(a)["deposit_coin"], 60);

    host2.stop(SIGKILL);
    for (Player* p : {&a, &b}) {
        auto end = read<messages::DrawGame>((*p)->waitTag(tags::DrawGame));
        ASSERT_TRUE(end) << "told at once";
        EXPECT_EQ(end->reason, messages::EndReason::Stopped);
    }
    EXPECT_EQ(a->create(10, 1).code, rooms::code::Refused) << "no live host to make a room on";
    // The gateways find the host dead once its beats are 15 s old, and the backend gives the stakes back.
    arena::directory::RoomDirectory view(db.url(), "test");
    for (int s = 1; s <= 20 && view.node("h2"); ++s)
        for (auto& node : nodes) node->advance(1000);
    ASSERT_TRUE(eventually([&] { return balance(a)["deposit_coin"] == 100; }));
    EXPECT_EQ(balance(b)["deposit_coin"], 100);
    ASSERT_EQ(history(a).size(), 1u) << "settled once";
    EXPECT_EQ(history(a)[0]["result"], "abandoned");
    EXPECT_EQ(backend.command({"ledger", "--data", backend.dataDir().string()}), 0);
}

} // namespace
} // namespace talvine::test
