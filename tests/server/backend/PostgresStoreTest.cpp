// What only the PostgreSQL store has: the ledger's rules kept by the database against any client, a
// server that goes away and comes back under the running service, and several replicas on one database.
#include <algorithm>
#include <csignal>
#include <thread>

#include <gtest/gtest.h>

#include "BackendProcess.h"
#include "Eventually.h"
#include "LiveService.h"
#include "PostgresRelay.h"
#include "SendAtOnce.h"
#include "TestStore.h"
#include "common/Crypto.h"

using nlohmann::json;
using talvine::server::LoopbackClient;
using talvine::test::BackendProcess;
using talvine::test::LiveService;
using talvine::test::PostgresRelay;
using talvine::test::PostgresServer;

namespace {

#define POSTGRES_ONLY()                                                                                                \
    if (!PostgresServer::selected()) GTEST_SKIP() << "runs on PostgreSQL (TALVINE_TEST_STORE=postgresql)"

std::string busyText() {
    return "The service is busy. Please try again.";
}

TEST(PostgresLedger, TheDatabaseRefusesEveryChangeThatBypassesTheLedger) {
    POSTGRES_ONLY();
    BackendProcess b;
    auto a = b.registerUser("9300000001");
    b.deposit(a, 50);
    const auto& db = b.db();
    const std::string id = std::to_string(a.id);
    // A client of the database itself (as psql would be) gets the same refusals as the service.
    for (const std::string& sql : {
             std::string("UPDATE ledger SET delta = delta + 1"),
             std::string("DELETE FROM ledger"),
             std::string("TRUNCATE ledger"),
             "UPDATE users SET deposit_coin = 500 WHERE id = " + id,
             "UPDATE users SET coin = coin + 1 WHERE id = " + id,
             "INSERT INTO ledger (user_id, account, delta, kind, ref, created_at) VALUES (" + id +
                 ", 'deposit', -51, 'manual', 'x', 0)",
             std::string("INSERT INTO users (name, r_code, coin, created_at) VALUES ('Rich', 'TVRICH00', 10, 0)"),
             "INSERT INTO ledger (user_id, account, delta, kind, ref, created_at) VALUES (" + id +
                 ", 'bonus', 5, 'manual', 'x', 0)",
         })
        EXPECT_THROW(db.rows(sql), std::runtime_error) << sql;
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 50);
    // An entry is the one way in, and the books still add up.
    db.rows("INSERT INTO ledger (user_id, account, delta, kind, ref, created_at) VALUES ($1, 'deposit', -20, "
            "'manual', 'adjust:1', 0)",
            {id});
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 30);
    EXPECT_EQ(b.command({"ledger", "--data", b.dataDir().string()}), 0);
}

TEST(PostgresOutage, ADatabaseDownAnswersTryAgainAndTheServiceGoesOnOnceItIsBack) {
    POSTGRES_ONLY();
    BackendProcess b;
    auto a = b.registerUser("9300000002");
    auto& server = PostgresServer::shared();
    server.stop();
    auto down = b.action("USER_INFO", {{"token", a.token}}, a.token);
    EXPECT_EQ(down["status"], "NOT_OK");
    EXPECT_EQ(down["message"], busyText());
    auto arena = b.internal("game/start", {{"game_id", "G-down"}, {"room_id", "r"}, {"stake", 0}, {"players", {1, 2}}});
    EXPECT_EQ(arena["http_status"], 503);
    server.start();
    EXPECT_EQ(b.userInfo(a)["id"], a.id);
    // A crash of the server (no shutdown, recovery at the next start) under the service: the same.
    server.restart();
    EXPECT_EQ(b.userInfo(a)["id"], a.id);
    b.deposit(a, 10);
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 10);
    EXPECT_EQ(b.command({"ledger", "--data", b.dataDir().string()}), 0);
}

TEST(PostgresReplicas, LimitsAndConfigurationHoldAcrossReplicas) {
    POSTGRES_ONLY();
    // One window for the whole test (the windows follow the real clock here).
    BackendProcess one(json{{"rate", {{"user_exist_per_device", 4}, {"window_seconds", 1000000000}}}});
    BackendProcess two(BackendProcess::ReplicaOf{one});
    auto a = one.registerUser("9300000003", "right pw");
    // Failed logins count wherever they land: the fourth guess waits, through either replica.
    for (int i = 0; i < 3; ++i) {
        auto& via = i % 2 ? two : one;
        EXPECT_EQ(via.action("LOGIN", {{"mobile", a.mobile}, {"password", "wrong"}}, "", "guesser")["message"],
                  "Invalid mobile number or password.");
    }
    for (auto* via : {&one, &two}) {
        auto r = via->action("LOGIN", {{"mobile", a.mobile}, {"password", "wrong"}}, "", "guesser");
        EXPECT_NE(r["message"].get<std::string>().find("Too many failed logins"), std::string::npos) << r.dump();
    }
    // The owner's own device is not held back, through the other replica either.
    EXPECT_EQ(two.action("LOGIN", {{"mobile", a.mobile}, {"password", "right pw"}})["status"], "OK");
    // Requests anyone may send are counted together (registerUser sent one USER_EXIST from device-1).
    int open = 0;
    for (int i = 0; i < 6; ++i)
        open += (i % 2 ? two : one).action("USER_EXIST", {{"mobile", "9300000099"}})["status"] == "NOT_OK";
    EXPECT_EQ(open, 3);
    // A code sent through one replica is checked by the other (the same keys, the same row).
    auto otp = one.action("OTP", {{"mobile", "9300000004"},
                                  {"type", "SIGN_UP"},
                                  {"description", ""},
                                  {"paytm", ""},
                                  {"data", talvine::test::registrationRecord("R", "9300000004", "pw", "")}});
    ASSERT_EQ(otp["status"], "OK") << otp.dump();
    EXPECT_EQ(two.action("VERIFY_OTP", {{"record", otp["data"][0]}, {"otp", one.lastCode("9300000004")}})["status"],
              "OK");
    // A change of the live configuration made through one reaches the other within about a second.
    ASSERT_EQ(one.command({"config", "--data", one.dataDir().string(), "set", "NOTICE_TEXT", "Replicas agree"}), 0);
    auto token = two.action("LOGIN", {{"mobile", a.mobile}, {"password", "right pw"}})["data"][0]["token"];
    json d;
    EXPECT_TRUE(talvine::test::eventually(
        [&] {
            d = two.action("USER_INFO", {{"token", token}}, token)["data"];
            return d["NOTICE_TEXT"] == "Replicas agree";
        },
        std::chrono::seconds(3)));
    EXPECT_EQ(d["NOTICE_TEXT"], "Replicas agree");
}

TEST(PostgresReplicas, AReplicaWithOtherKeysRefusesToStartAndSaysWhy) {
    POSTGRES_ONLY();
    BackendProcess one;
    std::string out;
    // A data folder of its own makes keys of its own, which the database does not know.
    EXPECT_EQ(one.command({"--listen", "127.0.0.1:0", "--data", (one.dir() / "other-data").string(), "--api-key-file",
                           (one.dir() / "api.key").string()},
                          &out),
              1);
    EXPECT_NE(out.find("give every replica the same otp.key, page.key and console.key"), std::string::npos) << out;
}

TEST(PostgresReplicas, TheSweeperLeaseHasOneHolderUntilItRunsOut) {
    POSTGRES_ONLY();
    auto dir = std::filesystem::temp_directory_path() / ("talvine-lease-" + talvine::server::crypto::randomHex(6));
    talvine::test::TestStore store(dir);
    EXPECT_TRUE(store->takeLease("sweeper", "a", 100, 160));
    EXPECT_FALSE(store->takeLease("sweeper", "b", 150, 210)); // a's has not run out
    EXPECT_TRUE(store->takeLease("sweeper", "a", 150, 210));  // a keeps it
    EXPECT_FALSE(store->takeLease("sweeper", "b", 209, 270));
    EXPECT_TRUE(store->takeLease("sweeper", "b", 210, 270)); // run out: b takes it
    EXPECT_FALSE(store->takeLease("sweeper", "a", 211, 270));
    EXPECT_TRUE(store->takeLease("other", "a", 211, 270)); // leases are by name
}

TEST(PostgresReplicas, AGameStartedAndFinishedManyTimesAtOnceThroughTwoReplicasSettlesOnce) {
    POSTGRES_ONLY();
    BackendProcess one;
    BackendProcess two(BackendProcess::ReplicaOf{one});
    auto p1 = one.registerUser("9300000005");
    auto p2 = two.registerUser("9300000006");
    one.deposit(p1, 40);
    two.deposit(p2, 40);
    const json start = {{"game_id", "G-race"}, {"room_id", "room"}, {"stake", 40}, {"players", {p1.id, p2.id}}};
    const json finish = {{"game_id", "G-race"}, {"result", "win"}, {"winner", p1.id}};
    auto burst = [&](const std::string& op, const json& body) {
        const auto replies = talvine::test::sendAtOnce(
            16, [&](int i) { return (i % 2 ? two : one).port(); },
            [&](LoopbackClient& c, int) {
                return c.request("POST", "/internal/v1/" + op, body.dump(), "application/json",
                                 {{"Authorization", "Bearer " + talvine::test::kInternalSecret}});
            });
        return std::count_if(replies.begin(), replies.end(), [](const auto& r) {
            return json::parse(r.body, nullptr, false).value("status", "") == "OK";
        });
    };
    EXPECT_EQ(burst("game/start", start), 16);
    EXPECT_EQ(two.userInfo(p2)["deposit_coin"], 0);
    EXPECT_EQ(burst("game/finish", finish), 16);
    EXPECT_EQ(one.userInfo(p1)["coin"], 72); // the pot of 80 less 10 %, once
    EXPECT_EQ(one.db().value("SELECT COUNT(*) FROM ledger WHERE ref = 'game:G-race'"), "3");
    EXPECT_EQ(one.command({"ledger", "--data", one.dataDir().string()}), 0);
}

TEST(PostgresReplicas, ARatingMovesOnceWhenAGamesResultIsSentManyTimesAtOnceThroughTwoReplicas) {
    POSTGRES_ONLY();
    BackendProcess one;
    BackendProcess two(BackendProcess::ReplicaOf{one});
    auto p1 = one.registerUser("9300000007");
    auto p2 = two.registerUser("9300000008");
    // An earlier game, so the race starts from ratings that are not the starting ones.
    one.winCoins(p2, 18);
    one.deposit(p1, 40);
    two.deposit(p2, 40);
    ASSERT_EQ(one.internal(
                  "game/start",
                  {{"game_id", "G-rated"}, {"room_id", "room"}, {"stake", 20}, {"players", {p1.id, p2.id}}})["status"],
              "OK");
    const json finish = {{"game_id", "G-rated"}, {"result", "win"}, {"winner", p1.id}};
    const auto replies = talvine::test::sendAtOnce(
        24, [&](int i) { return (i % 2 ? two : one).port(); },
        [&](LoopbackClient& c, int) {
            return c.request("POST", "/internal/v1/game/finish", finish.dump(), "application/json",
                             {{"Authorization", "Bearer " + talvine::test::kInternalSecret}});
        });
    // Every answer tells the one change that was made.
    const json first = json::parse(replies[0].body, nullptr, false);
    ASSERT_EQ(first.value("status", ""), "OK") << replies[0].body;
    const json& ratings = first["data"]["ratings"];
    ASSERT_EQ(ratings.size(), 2u);
    for (const auto& r : replies) EXPECT_EQ(json::parse(r.body, nullptr, false)["data"]["ratings"], ratings) << r.body;
    EXPECT_EQ(ratings[0]["id"], p1.id);
    EXPECT_EQ(ratings[0]["rating"].get<int>() - ratings[0]["change"].get<int>(), 1500);
    EXPECT_GT(ratings[0]["change"], 0);
    EXPECT_EQ(ratings[1]["id"], p2.id);
    EXPECT_LT(ratings[1]["change"], 0);

    for (BackendProcess* replica : {&one, &two}) {
        auto profile = replica->action("PROFILE", {{"user_id", std::to_string(p1.id)}}, p1.token);
        EXPECT_EQ(profile["data"]["games"], 1);
        EXPECT_EQ(profile["data"]["wins"], 1);
        EXPECT_EQ(profile["data"]["coins_won"], 36);
        EXPECT_EQ(profile["data"]["rating"], ratings[0]["rating"]);
    }
    EXPECT_EQ(one.internal("token", {{"token", p2.token}})["data"]["rating"], ratings[1]["rating"]);
    EXPECT_EQ(one.db().value("SELECT games FROM player_stats WHERE user_id = $1", {std::to_string(p2.id)}), "2");
    EXPECT_EQ(one.db().value("SELECT COUNT(*) FROM game_ratings WHERE game_id = 'G-rated'"), "2");
    EXPECT_EQ(one.db().value("SELECT coins FROM week_wins WHERE user_id = $1", {std::to_string(p1.id)}), "36");

    // Games of the same two players finished at the same moment, each through either replica: no update of
    // a shared record is lost.
    constexpr int kGames = 12;
    for (int i = 0; i < kGames; ++i)
        ASSERT_EQ(one.internal("game/start", {{"game_id", "G-shared-" + std::to_string(i)},
                                              {"room_id", "room"},
                                              {"stake", 0},
                                              {"players", {p1.id, p2.id}}})["status"],
                  "OK");
    talvine::test::sendAtOnce(
        kGames, [&](int i) { return (i % 2 ? two : one).port(); },
        [&](LoopbackClient& c, int i) {
            const json body = {{"game_id", "G-shared-" + std::to_string(i)}, {"result", "win"}, {"winner", p1.id}};
            return c.request("POST", "/internal/v1/game/finish", body.dump(), "application/json",
                             {{"Authorization", "Bearer " + talvine::test::kInternalSecret}});
        });
    auto profile = two.action("PROFILE", {{"user_id", std::to_string(p1.id)}}, p1.token)["data"];
    EXPECT_EQ(profile["games"], 1 + kGames);
    EXPECT_EQ(profile["wins"], 1 + kGames);
    EXPECT_EQ(profile["longest_streak"], 1 + kGames);
    EXPECT_EQ(one.db().value("SELECT losses FROM player_stats WHERE user_id = $1", {std::to_string(p2.id)}),
              std::to_string(1 + kGames));
}

TEST(PostgresFaults, AWithdrawalWhoseLinkBreaksAtItsCommitIsDoneOnceByItsKey) {
    POSTGRES_ONLY();
    struct Case {
        const char* name;
        PostgresRelay::Cut cut;
    };
    for (const Case c : {Case{"before the commit reaches the server", PostgresRelay::Cut::BeforeCommit},
                         Case{"after the server committed", PostgresRelay::Cut::AfterCommit}}) {
        SCOPED_TRACE(c.name);
        PostgresRelay relay(PostgresServer::shared().port());
        LiveService s(json::object(), true, relay.port());
        const std::string token = s.registerAndLogin("9300000101");
        ASSERT_FALSE(token.empty());
        const std::string id =
            std::to_string(s.action("USER_INFO", {{"token", token}}, token)["data"]["user"][0]["id"].get<int>());
        s.db().rows("INSERT INTO ledger (user_id, account, delta, kind, ref, created_at) VALUES ($1, 'coin', 500, "
                    "'game_win', 'test', 0)",
                    {id});
        const std::vector<std::pair<std::string, std::string>> withdrawal = {
            {"transfer_type", "1"},
            {"user_id", id},
            {"mobile", "9300000101"},
            {"amount", "200"},
            {"request_key", "one-withdrawal-at-commit"}};
        relay.cutAtCommit("INSERT INTO withdrawals", c.cut);
        auto first = s.action("ACCOUNT", withdrawal, token);
        EXPECT_TRUE(relay.cut());
        EXPECT_EQ(first["status"], "OK") << first.dump();
        // The app sends it again, as after a time-out: the same answer, and the balance moved once.
        EXPECT_EQ(s.action("ACCOUNT", withdrawal, token), first);
        EXPECT_EQ(s.action("USER_INFO", {{"token", token}}, token)["data"]["user"][0]["coin"], 300);
        EXPECT_EQ(s.db().value("SELECT COUNT(*) FROM withdrawals WHERE user_id = $1", {id}), "1");
    }
}

} // namespace
