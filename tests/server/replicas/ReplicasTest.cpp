// Three real backend replicas on one real PostgreSQL, nginx balancing over them, all on loopback: the
// wallet's races stay exact when the requests land on different replicas, guesses at a password sent at
// once to all replicas get no more checks than on one, and a replica killed under a write load loses
// nothing it acknowledged while the others go on.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "BackendProcess.h"
#include "Eventually.h"
#include "NginxBalancer.h"
#include "SendAtOnce.h"

using nlohmann::json;
using talvine::server::ClientResponse;
using talvine::server::LoopbackClient;
using talvine::test::BackendProcess;
using talvine::test::NginxBalancer;
using talvine::test::sendAtOnce;
using talvine::test::uid;

namespace {

constexpr int kReplicas = 3;

// The "status" of a reply atOnce collected, empty when its body is not a JSON object.
std::string statusOf(const json& reply) {
    return reply["body"].is_object() ? reply["body"].value("status", "") : "";
}

class Replicas : public ::testing::Test {
protected:
    explicit Replicas(json config = json::object()) {
        // This test is about PostgreSQL whatever store the other tests run on.
        ::setenv("TALVINE_TEST_STORE", "postgresql", 1);
        config["http"]["trusted_proxies"] = json::array({NginxBalancer::kUpstreamAddress});
        replicas_.push_back(std::make_unique<BackendProcess>(config));
        for (int i = 1; i < kReplicas; ++i)
            replicas_.push_back(std::make_unique<BackendProcess>(BackendProcess::ReplicaOf{*replicas_[0]}));
        std::vector<unsigned short> ports;
        for (auto& r : replicas_) ports.push_back(r->port());
        nginx_ = std::make_unique<NginxBalancer>(ports);
    }

    BackendProcess& replica(int i) { return *replicas_[static_cast<std::size_t>(i % kReplicas)]; }
    unsigned short port(int i) { return replica(i).port(); }

    // Sender i sends once on its own connection to replica i, all senders at once; the replies as JSON
    // ("http": status, "body": parsed, or the text when it is not JSON).
    std::vector<json> atOnce(int senders, const std::function<ClientResponse(LoopbackClient&)>& send) {
        std::vector<json> replies;
        for (const auto& r : sendAtOnce(
                 senders, [&](int i) { return port(i); }, [&](LoopbackClient&c, int) { return send(c); })) {
            json body = json::parse(r.body, nullptr, false);
            replies.push_back({{"http", r.status}, {"body", body.is_discarded() ? json(r.body) : body}});
        }
        return replies;
    }
    std::vector<json> formsAtOnce(int senders, const std::string& target, const std::string& form) {
        return atOnce(senders, [&](LoopbackClient& c) { return c.postForm(target, form); });
    }

    int ledger() { return replica(0).command({"ledger"}); }

    std::vector<std::unique_ptr<BackendProcess>> replicas_;
    std::unique_ptr<NginxBalancer> nginx_;
};

TEST_F(Replicas, WalletRacesAcrossReplicasSettleOnce) {
    auto a = replica(0).registerUser("9600000001");
    replica(1).winCoins(a, 180);
    ASSERT_EQ(replica(2).userInfo(a)["coin"], 180);

    // 50 whole-balance withdrawals at once, spread over the three replicas: exactly one is accepted.
    auto withdrawals = formsAtOnce(
        50, "/public/V0.5/",
        talvine::test::appForm(
            "ACCOUNT", {{"transfer_type", "1"}, {"user_id", uid(a)}, {"mobile", a.mobile}, {"amount", "180"}}, a.token)
            .encode());
    int accepted = 0;
    for (const auto& r : withdrawals) {
        ASSERT_EQ(r["http"], 200) << r.dump();
        if (statusOf(r) == "OK")
            ++accepted;
        else
            EXPECT_EQ(statusOf(r), "NOT_OK") << r.dump();
    }
    EXPECT_EQ(accepted, 1);
    for (int i = 0; i < kReplicas; ++i) EXPECT_EQ(replica(i).userInfo(a)["coin"], 0);
    std::string pending;
    ASSERT_EQ(replica(2).command({"withdrawal", "list", "pending"}, &pending), 0);
    EXPECT_EQ(std::count(pending.begin(), pending.end(), '\n'), 1) << pending;

    // One payment completed 20 times at once across the replicas (the page read from one, Pay sent to
    // all): credited once.
    auto order =
        replica(0).action("MAKE_PAYMENT_REQUEST", {{"user_id", uid(a)}, {"coin", "70"}}, a.token)["data"]["order_id"];
    ASSERT_TRUE(order.is_string());
    std::string form = replica(1).pageForm(order.get<std::string>(), "pay");
    auto pays = formsAtOnce(20, "/public/V0.5/app_payment.php", form);
    for (const auto& r : pays) {
        EXPECT_EQ(r["http"], 200) << r.dump();
        EXPECT_NE(r["body"].get<std::string>().find("data-state=\"paid\""), std::string::npos);
    }
    EXPECT_EQ(replica(2).userInfo(a)["deposit_coin"], 70);
    auto payments = replica(1).action("PAYMENT_HISTORY", {{"user_id", uid(a)}}, a.token)["data"];
    ASSERT_EQ(payments.size(), 2u); // this order, and the stake paid in before the game won above
    EXPECT_EQ(payments[0]["request_id"], order);
    EXPECT_EQ(payments[0]["status"], "1");

    // The same game started at once through every replica, then finished at once through every replica:
    // the stakes are taken once and the pot is paid once.
    auto b = replica(2).registerUser("9600000002");
    replica(0).deposit(b, 70);
    json start = {{"game_id", "G-replicas"}, {"room_id", "R1"}, {"stake", 50}, {"players", {a.id, b.id}}};
    json finish = {{"game_id", "G-replicas"}, {"result", "win"}, {"winner", b.id}};
    for (const json* call : {&start, &finish}) {
        const std::string op = call == &start ? "game/start" : "game/finish";
        auto answers = atOnce(9, [&](LoopbackClient& c) {
            return c.request("POST", "/internal/v1/" + op, call->dump(), "application/json",
                             {{"Authorization", "Bearer " + talvine::test::kInternalSecret}});
        });
        for (const auto& r : answers) EXPECT_EQ(statusOf(r), "OK") << op << " " << r.dump();
    }
    auto ua = replica(1).userInfo(a), ub = replica(0).userInfo(b);
    EXPECT_EQ(ua["deposit_coin"], 20);
    EXPECT_EQ(ua["coin"], 0);
    EXPECT_EQ(ub["deposit_coin"], 20);
    EXPECT_EQ(ub["coin"], 90); // pot 100 less 10 % commission
    EXPECT_EQ(replica(2).internal("game/finish", {{"game_id", "G-replicas"}, {"result", "draw"}})["status"], "NOT_OK");
    EXPECT_EQ(replica(0).action("GAME_HISTORY", {{"user_id", uid(b)}}, b.token)["data"].size(), 1u);
    EXPECT_EQ(ledger(), 0);
}

TEST_F(Replicas, LoginLimitHoldsForGuessesSpreadOverTheReplicas) {
    const std::string number = "9600000010";
    replica(0).registerUser(number, "right");
    // 30 guesses at once from one device, spread over the replicas: three are checked, the rest wait.
    auto guesses = formsAtOnce(
        30, "/public/V0.5/",
        talvine::test::appForm("LOGIN", {{"mobile", number}, {"password", "wrong"}}, "", "guesser").encode());
    int checked = 0, waiting = 0;
    for (const auto& r : guesses) {
        std::string m = r["body"].is_object() ? r["body"].value("message", "") : "";
        if (m == "Invalid mobile number or password.")
            ++checked;
        else if (m.starts_with("Too many failed logins. Please try again in "))
            ++waiting;
    }
    EXPECT_EQ(checked, 3);
    EXPECT_EQ(waiting, 27);
    for (int i = 0; i < kReplicas; ++i) {
        EXPECT_EQ(replica(i).action("LOGIN", {{"mobile", number}, {"password", "right"}}, "", "guesser")["status"],
                  "NOT_OK");
        EXPECT_EQ(replica(i).action("LOGIN", {{"mobile", number}, {"password", "right"}}, "", "device-1")["status"],
                  "OK");
    }
}

class KilledReplica : public Replicas {
protected:
    KilledReplica()
        : Replicas(
              {{"wallet",
                {{"video_reward_daily_cap", 1000000}, {"video_reward_account", "coin"}, {"video_reward_coins", 5}}},
               {"rate", {{"add_action_per_device", 1000000}, {"add_action_per_address", 1000000}}}}) {}
};

// Writers keep going through nginx while one replica is killed with SIGKILL: every write a writer saw
// acknowledged is in the database afterwards, and requests keep being answered by the other two.
TEST_F(KilledReplica, NothingAcknowledgedIsLostAndTheOthersGoOn) {
    constexpr int kWriters = 6;
    std::vector<BackendProcess::Account> users;
    users.reserve(kWriters);
    for (int i = 0; i < kWriters; ++i) users.push_back(replica(i).registerUser("96000001" + std::to_string(10 + i)));
    // Per writer and kind (0 a video reward, 1 a usage row): acknowledged, and failed without an answer (in
    // doubt: carried out or not).
    struct Tally {
        std::atomic<long> acked[2] = {0, 0}, inDoubt[2] = {0, 0};
    };
    std::vector<Tally> tallies(kWriters);
    std::atomic<long> total{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    writers.reserve(kWriters);
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            const auto& u = users[static_cast<std::size_t>(w)];
            const std::string device = "writer-" + std::to_string(w);
            const std::string forms[2] = {
                talvine::test::appForm("VIDEO_REWARD", {{"user_id", uid(u)}}, u.token, device).encode(),
                talvine::test::appForm("ADD_ACTION", {{"user_id", device}, {"action", "Lobby"}}, u.token, device)
                    .encode()};
            auto& t = tallies[static_cast<std::size_t>(w)];
            std::unique_ptr<LoopbackClient> c;
            for (int n = 0; !stop; ++n) {
                const int kind = n % 2;
                try {
                    if (!c) c = std::make_unique<LoopbackClient>("127.0.0.1", nginx_->port());
                    auto r = c->postForm("/public/V0.5/", forms[kind]);
                    if (r.status == 200 && json::parse(r.body)["status"] == "OK") {
                        t.acked[kind]++;
                        total++;
                    } else {
                        t.inDoubt[kind]++;
                    }
                } catch (const std::exception&) {
                    c.reset();
                    t.inDoubt[kind]++;
                }
            }
        });
    auto waitFor = [&](long count) {
        talvine::test::eventually([&] { return total >= count; }, std::chrono::seconds(60));
        return total.load();
    };
    const long beforeKill = waitFor(600);
    replica(1).stop(SIGKILL);
    const long atKill = total;
    const long afterKill = waitFor(atKill + 1200);
    stop = true;
    for (auto& t : writers) t.join();
    ASSERT_GE(beforeKill, 600);
    EXPECT_GE(afterKill, atKill + 1200) << "the other replicas did not go on";

    long inDoubt = 0;
    for (int w = 0; w < kWriters; ++w) {
        const auto& t = tallies[static_cast<std::size_t>(w)];
        inDoubt += t.inDoubt[0] + t.inDoubt[1];
        // Every acknowledged write is there; one that failed in flight may or may not have been committed.
        auto coin = replica(0).userInfo(users[static_cast<std::size_t>(w)])["coin"].get<long>();
        EXPECT_GE(coin, 5 * t.acked[0]) << "writer " << w;
        EXPECT_LE(coin, 5 * (t.acked[0] + t.inDoubt[0])) << "writer " << w;
        long rows = std::stol(
            replica(0).db().value("SELECT count(*) FROM usage_log WHERE device = $1", {"writer-" + std::to_string(w)}));
        EXPECT_GE(rows, t.acked[1]) << "writer " << w;
        EXPECT_LE(rows, t.acked[1] + t.inDoubt[1]) << "writer " << w;
    }
    // Only requests in flight on the killed replica failed, or sent on a kept-alive link to it before nginx
    // saw it gone (a POST once sent is not repeated elsewhere): then nginx sent nothing more to it.
    EXPECT_LE(inDoubt, 2 * kWriters) << "requests failed after the kill";
    EXPECT_EQ(ledger(), 0);

    // Back up, the killed replica serves the same data.
    replica(1).start();
    EXPECT_EQ(replica(1).userInfo(users[0])["coin"], replica(0).userInfo(users[0])["coin"]);
}

class BalancedAddresses : public Replicas {
protected:
    // A window far longer than the test, so that no window boundary falls between its requests.
    BalancedAddresses()
        : Replicas(
              {{"rate",
                {{"add_action_per_address", 2}, {"add_action_per_device", 100}, {"window_seconds", 1000000000}}}}) {}
};

// Behind nginx every request comes from the balancer; the limit per address still counts each player's.
TEST_F(BalancedAddresses, PlayersAtTwoAddressesAreLimitedApart) {
    auto log = [&](const std::string& from, const std::string& device) {
        LoopbackClient c("127.0.0.1", nginx_->port(), from);
        // The client's own X-Forwarded-For is replaced by nginx, so it cannot pass for another player.
        auto r = c.request(
            "POST", "/public/V0.5/",
            talvine::test::appForm("ADD_ACTION", {{"user_id", "any"}, {"action", "Lobby"}}, "", device).encode(),
            "application/x-www-form-urlencoded", {{"X-Forwarded-For", "203.0.113.1"}});
        return json::parse(r.body, nullptr, false).value("status", "");
    };
    EXPECT_EQ(log("127.0.0.2", "a-1"), "OK");
    EXPECT_EQ(log("127.0.0.2", "a-2"), "OK");
    EXPECT_EQ(log("127.0.0.2", "a-3"), "NOT_OK");
    EXPECT_EQ(log("127.0.0.3", "b-1"), "OK");
    EXPECT_EQ(log("127.0.0.3", "b-2"), "OK");
    EXPECT_EQ(log("127.0.0.3", "b-3"), "NOT_OK");
}

} // namespace
