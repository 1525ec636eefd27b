// The ledger under concurrency and under a crash of the service.
#include <atomic>
#include <csignal>
#include <set>

#include <gtest/gtest.h>

#include "BackendProcess.h"
#include "Eventually.h"
#include "SendAtOnce.h"

using nlohmann::json;
using talvine::server::Form;
using talvine::server::LoopbackClient;
using talvine::test::BackendProcess;
using talvine::test::sendAtOnce;
using Account = BackendProcess::Account;

namespace {

// The Pay form of the payment page, with the token the page carries.
std::string payForm(LoopbackClient& c, const std::string& orderId) {
    // The page has to be fetched before paying, because the token is read out of its HTML: the
    // text between the marker and the next double quote. From value="abc" the form gets token=abc.
    auto page = c.request("GET", "/public/V0.5/app_payment.php?order_id=" + orderId).body;
    const std::string marker = "name=\"token\" value=\"";
    auto at = page.find(marker);
    // When the page holds no token field, the form is sent without one, and the caller judges the
    // outcome by the page that comes back.
    if (at == std::string::npos) return "order_id=" + orderId + "&action=pay";
    at += marker.size();
    return "order_id=" + orderId + "&action=pay&token=" + page.substr(at, page.find('"', at) - at);
}

// Returns the form already encoded, so a test can build the body once and let many threads post
// the same text.
std::string appForm(const std::string& tag, const std::vector<std::pair<std::string, std::string>>& fields,
                    const std::string& token) {
    return talvine::test::appForm(tag, fields, token).encode();
}

// Each request asks for all 180 coins, so any two of them are in conflict. If the balance check
// and the debit were not one step, several requests could see 180 and all be accepted.
TEST(WalletConcurrency, FiftySimultaneousWithdrawalsOfTheWholeBalanceAcceptExactlyOne) {
    BackendProcess b;
    auto a = b.registerUser("9100000001");
    b.winCoins(a, 180);
    ASSERT_EQ(b.userInfo(a)["coin"], 180);
    const int n = 50;
    int accepted = 0, refused = 0;
    std::string body = appForm(
        "ACCOUNT", {{"transfer_type", "1"}, {"user_id", std::to_string(a.id)}, {"mobile", a.mobile}, {"amount", "180"}},
        a.token);
    for (const auto& r : sendAtOnce(
             n, [&](int) { return b.port(); },
             [&](LoopbackClient&c, int) { return c.postForm("/public/V0.5/", body); }))
        (json::parse(r.body)["status"] == "OK" ? accepted : refused)++;
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(refused, n - 1);
    // The balance ends at 0, not below it, and the history has one entry, so the 49 refusals left
    // no trace in either.
    EXPECT_EQ(b.userInfo(a)["coin"], 0);
    EXPECT_EQ(b.action("REDEEM_HISTORY", {{"user_id", std::to_string(a.id)}}, a.token)["data"].size(), 1u);
    EXPECT_EQ(b.command({"ledger", "--data", b.dataDir().string()}), 0);
}

TEST(WalletConcurrency, APaymentCompletedManyTimesAtOnceCreditsOnce) {
    BackendProcess b;
    auto a = b.registerUser("9100000002");
    auto order = b.action("MAKE_PAYMENT_REQUEST", {{"user_id", std::to_string(a.id)}, {"coin", "300"}}, a.token);
    std::string id = order["data"]["order_id"];
    // The form is fetched once, before the burst, so all twenty posts carry the same content for
    // the same order. Each must be answered with the paid page, while the 300 coins are credited a
    // single time.
    const std::string pay = b.pageForm(id, "pay");
    for (const auto& r : sendAtOnce(
             20, [&](int) { return b.port(); },
             [&](LoopbackClient&c, int) { return c.postForm("/public/V0.5/app_payment.php", pay); }))
        EXPECT_NE(r.body.find("data-state=\"paid\""), std::string::npos);
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 300);
    EXPECT_EQ(b.command({"ledger", "--data", b.dataDir().string()}), 0);
}

// Every action a load thread saw acknowledged, to be found again after the crash.
struct Acknowledged {
    // Guards the four containers while the load threads run. The test reads them without the lock
    // only after all the threads are joined.
    std::mutex m;
    std::vector<std::string> orders;
    std::vector<std::string> games;
    std::vector<std::int64_t> withdrawals;
    std::map<std::int64_t, int> rewards;
};

TEST(WalletFaults, KilledUnderLoadRestartsWithTheLedgerIntactAndNothingAcknowledgedLost) {
    BackendProcess b({{"wallet", {{"video_reward_daily_cap", 1000000}}}, {"http", {{"threads", 4}}}});
    // The load withdraws one coin at a time, which a higher limit would refuse. The raised video
    // reward cap likewise keeps the rewards from running out under load.
    ASSERT_EQ(b.command({"config", "--data", b.dataDir().string(), "set", "game_constrains.minimum_coin_limit", "1"}),
              0);
    const int pairs = 4;
    std::vector<std::pair<Account, Account>> players;
    // The list is complete before the first thread starts. The threads keep references to its
    // elements, and a later push_back could move them.
    for (int i = 0; i < pairs; ++i) {
        auto x = b.registerUser(""), y = b.registerUser("");
        b.deposit(x, 100000);
        b.deposit(y, 100000);
        players.emplace_back(x, y);
    }
    Acknowledged ack;
    std::atomic<bool> down{false};
    std::atomic<int> done{0};
    std::vector<std::thread> load;
    load.reserve(static_cast<std::size_t>(pairs));
    for (int i = 0; i < pairs; ++i) {
        // The index is captured by value because the loop goes on changing it. Everything else is
        // captured by reference, so the threads must be joined before these locals go away.
        load.emplace_back([&, i] {
            const Account& x = players[static_cast<std::size_t>(i)].first;
            const Account& y = players[static_cast<std::size_t>(i)].second;
            LoopbackClient c("127.0.0.1", b.port());
            auto internal = [&](const std::string& op, const json& body) {
                auto r = c.request("POST", "/internal/v1/" + op, body.dump(), "application/json",
                                   {{"Authorization", "Bearer " + talvine::test::kInternalSecret}});
                // A body that is not JSON makes parse throw, which ends this thread's loop through
                // the catch below.
                return json::parse(r.body);
            };
            try {
                for (int round = 0; !down; ++round) {
                    // A deposit through the payment page.
                    auto o =
                        json::parse(c.postForm("/public/V0.5/",
                                               appForm("MAKE_PAYMENT_REQUEST",
                                                       {{"user_id", std::to_string(x.id)}, {"coin", "10"}}, x.token))
                                        .body);
                    std::string oid = o["data"]["order_id"];
                    auto page = c.postForm("/public/V0.5/app_payment.php", payForm(c, oid));
                    // Only an answer that shows the order as paid is recorded. If the kill comes
                    // earlier, the order may or may not be credited, and the test claims nothing
                    // about it.
                    if (page.body.find("data-state=\"paid\"") != std::string::npos) {
                        std::lock_guard l(ack.m);
                        ack.orders.push_back(oid);
                    }
                    // A settled game.
                    std::string gid = "p" + std::to_string(i) + "-" + std::to_string(round);
                    // The game is finished only if its start was accepted, and recorded only if
                    // both calls were. Every third round is a draw, starting with round 0;
                    // otherwise x wins the odd rounds and y the even ones. x needs such wins for
                    // its withdrawals, since deposited coins cannot be withdrawn.
                    if (internal(
                            "game/start",
                            {{"game_id", gid}, {"room_id", gid}, {"stake", 10}, {"players", {x.id, y.id}}})["status"] ==
                            "OK" &&
                        internal("game/finish", {{"game_id", gid},
                                                 {"result", round % 3 ? "win" : "draw"},
                                                 {"winner", round % 2 ? x.id : y.id}})["status"] == "OK") {
                        std::lock_guard l(ack.m);
                        ack.games.push_back(gid);
                    }
                    // A video reward and a small withdrawal.
                    auto v =
                        json::parse(c.postForm("/public/V0.5/",
                                               appForm("VIDEO_REWARD", {{"user_id", std::to_string(y.id)}}, y.token))
                                        .body);
                    if (v["status"] == "OK") {
                        std::lock_guard l(ack.m);
                        ack.rewards[y.id]++;
                    }
                    auto w = json::parse(c.postForm("/public/V0.5/", appForm("ACCOUNT",
                                                                             {{"transfer_type", "1"},
                                                                              {"user_id", std::to_string(x.id)},
                                                                              {"mobile", x.mobile},
                                                                              {"amount", "1"}},
                                                                             x.token))
                                             .body);
                    if (w["status"] == "OK") {
                        std::lock_guard l(ack.m);
                        ack.withdrawals.push_back(w["data"]["id"]);
                    }
                    // Counts whole rounds over all four threads. A round cut short by an exception
                    // is not counted.
                    done++;
                }
            } catch (const std::exception&) {
                // The service went away in the middle of a request: that one was not acknowledged.
            }
        });
    }
    // A timeout must not leave the test here: returning with threads still joinable would end the
    // whole program. With EXPECT the test goes on to the kill and the joins even then.
    EXPECT_TRUE(talvine::test::eventually([&] { return done >= 200; }, std::chrono::seconds(120)));
    // The kill comes before the flag so that it hits the service in the middle of requests. With
    // the flag first, the threads could finish their rounds and leave nothing in flight.
    b.stop(SIGKILL);
    down = true;
    for (auto& t : load) t.join();
    // Without these two checks the loops over orders and games below would pass on empty lists.
    ASSERT_FALSE(ack.orders.empty());
    ASSERT_FALSE(ack.games.empty());

    b.start();
    EXPECT_EQ(b.command({"ledger", "--data", b.dataDir().string()}), 0);
    for (const auto& id : ack.orders) {
        // Besides the paid status, each order needs exactly one ledger row. A count of 0 would be
        // a lost credit, and 2 a double one.
        auto rows = b.db().rows(
            "SELECT o.status, (SELECT COUNT(*) FROM ledger WHERE ref = 'order:' || o.id) FROM orders o WHERE o.id = $1",
            {id});
        ASSERT_EQ(rows.size(), 1u) << id;
        EXPECT_EQ(rows[0][0], "1") << id;
        EXPECT_EQ(rows[0][1], "1") << id;
    }
    // Both the start and the finish of these games were acknowledged, so "running" would mean that
    // the finish was lost. Which final status it is does not matter here.
    for (const auto& id : ack.games) {
        auto status = b.db().value("SELECT status FROM games WHERE id = $1", {id});
        EXPECT_FALSE(status.empty()) << id;
        EXPECT_NE(status, "running") << id;
    }
    // The join gives 1 only if the withdrawal and a single ledger row for it both exist; if either
    // is missing the count is 0.
    for (auto id : ack.withdrawals)
        EXPECT_EQ(
            b.db().value(
                "SELECT COUNT(*) FROM withdrawals w JOIN ledger l ON l.ref = 'withdrawal:' || w.id WHERE w.id = $1",
                {std::to_string(id)}),
            "1")
            << id;
    // At least as many, not exactly as many: a reward may have been stored just before the kill
    // without its answer reaching the client.
    for (auto [user, count] : ack.rewards)
        EXPECT_GE(
            std::stoll(b.db().value("SELECT COUNT(*) FROM video_rewards WHERE user_id = $1", {std::to_string(user)})),
            count);
    // The service goes on working on the recovered file.
    EXPECT_EQ(b.userInfo(players[0].first)["id"], players[0].first.id);
}

} // namespace

namespace {

TEST(WalletFaults, UsageRowsAcknowledgedBeforeAKillAreAllThereAfterIt) {
    // All eight threads send from one address, so the rate limits are raised far above the load.
    // Otherwise most requests could be refused and few rows would be left to check.
    BackendProcess b(json{{"rate", {{"add_action_per_device", 1000000}, {"add_action_per_address", 1000000}}}});
    std::mutex m;
    std::vector<std::string> acknowledged;
    std::atomic<bool> down{false};
    std::atomic<int> done{0};
    std::vector<std::thread> load;
    load.reserve(8);
    for (int i = 0; i < 8; ++i)
        load.emplace_back([&, i] {
            LoopbackClient c("127.0.0.1", b.port());
            try {
                for (int n = 0; !down; ++n) {
                    // Each action text is unique, such as "row-3-17", so a stored row can be
                    // matched to the one request that made it.
                    std::string action = "row-" + std::to_string(i) + "-" + std::to_string(n);
                    auto r = json::parse(
                        c.postForm("/public/V0.5/", appForm("ADD_ACTION", {{"user_id", "u"}, {"action", action}}, ""))
                            .body);
                    if (r["status"] == "OK") {
                        std::lock_guard l(m);
                        acknowledged.push_back(action);
                    }
                    // Counts every answered request, accepted or not, while the list above holds
                    // only the accepted ones.
                    done++;
                }
            } catch (const std::exception&) {
                // The service went away in the middle of a request: that one was not acknowledged.
            }
        });
    EXPECT_TRUE(talvine::test::eventually([&] { return done >= 2000; }, std::chrono::seconds(120)));
    // As in the test above, the kill precedes the flag so that requests are still under way, and
    // the joins come before the list is read without its lock.
    b.stop(SIGKILL);
    down = true;
    for (auto& t : load) t.join();
    std::set<std::string> stored;
    // The rows are read straight from the database; the service is not started again first.
    for (const auto& row : b.db().rows("SELECT action FROM usage_log")) stored.insert(row[0]);
    for (const auto& a : acknowledged) EXPECT_TRUE(stored.count(a)) << a << " was acknowledged but is not stored";
    // The set may be larger than the list, since a row can be stored while its answer is lost in
    // the kill.
    EXPECT_GE(stored.size(), acknowledged.size());
}

} // namespace
