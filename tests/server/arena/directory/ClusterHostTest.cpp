// A room host of a cluster, in-process on a hand-advanced clock, with its directory on a real PostgreSQL
// server and the real backend: it beats, it ends its own games when it cannot beat, and it has the games of
// a node found dead ended by the backend, the stakes back once.
#include <csignal>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "../ArenaFixture.h"
#include "PostgresServer.h"
#include "ServerChild.h"
#include "arena/directory/RoomDirectory.h"
#include "common/Postgres.h"

namespace talvine::test {
namespace {

using arena::directory::Role;
using arena::directory::RoomDirectory;

class ClusterHost : public ArenaFixture {
public:
    void SetUp() override {
        cluster.directoryUrl = db.url();
        cluster.nodeId = "h1";
        startArena(relaxed());
    }
    void TearDown() override { hall.reset(); }

    PostgresServer::Database db = PostgresServer::shared().newDatabase();
};

TEST_F(ClusterHost, AHostCutOffFromTheDirectoryEndsItsGamesAndTakesRoomsAgainOnceBack) {
    RoomDirectory view(db.url(), "test");
    ASSERT_TRUE(view.node("h1")) << "joined at start";
    Player a = player(100, "Asha"), b = player(100, "Ravi");
    const std::string room = seat(a, b, 40);
    firstTurn(a, b);
    const std::string waiting = a->create(10, 1).room->id;
    ASSERT_EQ(a->roomOp(rooms::op::Join, waiting).code, 0);

    // The directory stops answering this host: its beats wait on a lock.
    server::pg::Connection blocker(db.url(), "blocker");
    blocker.run("BEGIN; LOCK TABLE arena.nodes IN ACCESS EXCLUSIVE MODE");
    for (int s = 0; s < 11; ++s) hall->advance(1000);
    for (Player* p : {&a, &b}) {
        auto end = read<messages::DrawGame>((*p)->waitTag(tags::DrawGame));
        ASSERT_TRUE(end) << "both told";
        EXPECT_EQ(end->reason, messages::EndReason::Stopped);
    }
    ASSERT_TRUE(waitForHistory(a));
    EXPECT_EQ(history(a)[0]["result"], "abandoned");
    EXPECT_EQ(balance(a)["deposit_coin"], 100);
    EXPECT_EQ(balance(b)["deposit_coin"], 100);
    EXPECT_EQ(a->create(10, 1).code, rooms::code::Refused) << "no room while cut off";
    EXPECT_EQ(a->replyTo(a->chat(waiting, gameRequest("Asha"))).code, rooms::code::Refused) << "and no game";

    blocker.run("COMMIT"); // the waiting beat gets through
    ASSERT_TRUE(eventually([&] { return a->create(10, 1).code == rooms::code::Ok; }));
}

TEST_F(ClusterHost, TheGamesOfAHostFoundDeadAreEndedByTheBackendWithinTheDeadHostTime) {
    // The test is host h2: it joins, starts two games with its node's ids, and then is heard no more.
    RoomDirectory h2(db.url(), "h2");
    const server::Millis joined = manualClock->millis();
    h2.join(Role::Host, "127.0.0.1:1", joined);
    Player a = player(100, "Asha"), b = player(100, "Ravi");
    for (const char* id : {"h2:ab12-1", "h2:ab12-2"})
        ASSERT_EQ(backend.internal("game/start", {{"game_id", id},
                                                  {"room_id", "R"},
                                                  {"stake", 20},
                                                  {"players", {a.account.id, b.account.id}}})["status"],
                  "OK");
    EXPECT_EQ(balance(a)["deposit_coin"], 60);

    // h1 beats on: each beat lands before the clock moves on (the test's clock is faster than the database).
    RoomDirectory view(db.url(), "test");
    for (int s = 1; s <= 14; ++s) {
        hall->advance(1000);
        if (s % 5 == 0) {
            ASSERT_TRUE(eventually([&] { return view.node("h1")->heartbeatAt >= joined + server::Millis{s} * 1000; }));
        }
    }
    EXPECT_EQ(balance(a)["deposit_coin"], 60) << "alive until 15 s after its beat";
    EXPECT_TRUE(view.node("h2"));
    hall->advance(1000);
    ASSERT_TRUE(eventually([&] { return balance(a)["deposit_coin"] == 100; })) << "both stakes back";
    EXPECT_EQ(balance(b)["deposit_coin"], 100);
    EXPECT_FALSE(h2.beat(manualClock->millis())) << "its row is gone";
    EXPECT_TRUE(view.node("h1")) << "the host that found it lives on";
    EXPECT_EQ(history(a).size(), 2u) << "each game settled once";
    EXPECT_EQ(backend.command({"ledger", "--data", backend.dataDir().string()}), 0);
}

// A host that crashed and comes back under its id before anyone found it dead: the games of its earlier life
// end before it starts any.
class RestartedHost : public ClusterHost {
public:
    void SetUp() override {
        const server::Millis start = server::ManualClock().millis();
        RoomDirectory before(db.url(), "h1");
        before.migrate();
        before.join(Role::Host, "127.0.0.1:1", start - 16'000); // its last beat: 16 s before this life
        a = player0(), b = player0();
        ASSERT_EQ(backend.internal(
                      "game/start",
                      {{"game_id", "h1:0ld0-1"}, {"room_id", "R"}, {"stake", 30}, {"players", {a.id, b.id}}})["status"],
                  "OK");
        ClusterHost::SetUp();
    }
    // A funded account, not yet connected (the arena is not up).
    BackendProcess::Account player0() {
        auto account = backend.registerUser("", "pw secret", "P");
        backend.deposit(account, 100);
        return account;
    }
    BackendProcess::Account a, b;
};

TEST_F(RestartedHost, TheGamesOfItsEarlierLifeEndBeforeItTakesPlayers) {
    EXPECT_EQ(backend.userInfo(a)["deposit_coin"], 100) << "settled at the join, before listening";
    EXPECT_EQ(backend.userInfo(b)["deposit_coin"], 100);
    EXPECT_EQ(backend.command({"ledger", "--data", backend.dataDir().string()}), 0);
}

// A real host process killed mid-game: the host in-process (its clock set to the wall's, which the killed
// one wrote its beats with) finds it dead and the backend returns both stakes, once.
class KilledHost : public ClusterHost {
public:
    void SetUp() override {
        clockStart = server::SystemClock().now();
        ClusterHost::SetUp();
    }
};

TEST_F(KilledHost, AHostKilledMidGameHasItsStakesReturnedOnceWithinTheDeadHostTime) {
    const auto secret = std::filesystem::temp_directory_path() / ("cluster-secret-" + std::to_string(::getpid()));
    std::ofstream(secret) << kInternalSecret << "\n";
    ServerChild h2;
    const auto port =
        h2.start({std::string(TALVINE_BIN_DIR) + "/talvine-arena", "--listen", "127.0.0.1:0", "--backend-url",
                  "http://127.0.0.1:" + std::to_string(backend.port()), "--internal-secret-file", secret.string(),
                  "--role", "host", "--directory", db.url(), "--node-id", "h2"});
    ASSERT_NE(port, 0) << h2.output();
    Player a = player(100, "Asha", port), b = player(100, "Ravi", port);
    seat(a, b, 40); // on h2
    ASSERT_EQ(balance(a)["deposit_coin"], 60);

    h2.stop(SIGKILL);
    RoomDirectory view(db.url(), "test");
    const server::Millis start = manualClock->millis();
    for (int s = 1; s <= 20 && balance(a)["deposit_coin"] != 100; ++s) {
        hall->advance(1000);
        if (s % 5 == 0) {
            ASSERT_TRUE(eventually([&] { return view.node("h1")->heartbeatAt >= start + server::Millis{s} * 1000; }));
        }
        if (!view.node("h2")) { // collected: the backend is asked at once
            ASSERT_TRUE(eventually([&] { return balance(a)["deposit_coin"] == 100; }));
            EXPECT_GE(manualClock->millis() - start, 14'000) << "not before its beats are 15 s old";
        }
    }
    EXPECT_EQ(balance(a)["deposit_coin"], 100) << "within the dead-host time and a few seconds";
    EXPECT_EQ(balance(b)["deposit_coin"], 100);
    ASSERT_EQ(history(a).size(), 1u);
    EXPECT_EQ(history(a)[0]["result"], "abandoned");
    EXPECT_EQ(backend.command({"ledger", "--data", backend.dataDir().string()}), 0);
    std::filesystem::remove(secret);
}

} // namespace
} // namespace talvine::test
