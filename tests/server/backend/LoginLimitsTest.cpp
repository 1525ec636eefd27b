// Password checks under floods: guesses slow the guesser, not the owner; hashing has a bounded pool.
// Over real HTTP on loopback, the service on a hand-advanced clock.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "BackendProcess.h"
#include "LiveService.h"
#include "SendAtOnce.h"

using nlohmann::json;
using talvine::server::LoopbackClient;
using talvine::test::LiveService;

namespace {

const std::string kNumber = "9400000001";

struct Burst {
    int wrong = 0, waiting = 0, busy = 0, other = 0;
};

// n logins sent at once, each on its own connection from `from` with device `device`.
Burst loginsAtOnce(LiveService& s, int n, const std::string& mobile, const std::string& password,
                   const std::string& device, const std::string& from = "127.0.0.1", bool manyNumbers = false) {
    std::vector<std::string> bodies;
    for (int i = 0; i < n; ++i) {
        std::string number = manyNumbers ? "95000000" + std::to_string(10 + i) : mobile;
        bodies.push_back(
            talvine::test::appForm("LOGIN", {{"mobile", number}, {"password", password}}, "", device).encode());
    }
    Burst b;
    for (const auto& reply : talvine::test::sendAtOnce(
             n, [&](int) { return s.port(); },
             [&](LoopbackClient&c, int i) { return c.postForm("/public/V0.5/", bodies[static_cast<std::size_t>(i)]); },
             from)) {
        auto r = json::parse(reply.body);
        std::string m = r.value("message", "");
        if (r["status"] == "NOT_OK" && m == "Invalid mobile number or password.")
            b.wrong++;
        else if (r["status"] == "NOT_OK" && m.starts_with("Too many failed logins. Please try again in "))
            b.waiting++;
        else if (r["status"] == "NOT_OK" && m == "The service is busy. Please try again in a moment.")
            b.busy++;
        else
            b.other++;
    }
    return b;
}

TEST(LoginLimits, GuessesSentAtOnceGetNoMoreChecksAndTheOwnerElsewhereStillLogsIn) {
    LiveService s;
    ASSERT_FALSE(s.registerAndLogin(kNumber, "right").empty());
    // 41 guesses at once from one device: the first three are checked, the rest wait without a check.
    auto burst = loginsAtOnce(s, 41, kNumber, "wrong", "guesser");
    EXPECT_EQ(burst.wrong, 3);
    EXPECT_EQ(burst.waiting, 38);
    EXPECT_EQ(burst.other, 0);
    // The right password from the guesser's device waits too; from the owner's phone elsewhere it works, and so
    // from the phone the owner logged in with before, even at the guesser's address.
    EXPECT_EQ(s.action("LOGIN", {{"mobile", kNumber}, {"password", "right"}}, "", "guesser")["status"], "NOT_OK");
    EXPECT_EQ(s.action("LOGIN", {{"mobile", kNumber}, {"password", "right"}}, "", "owner", "127.0.0.2")["status"],
              "OK");
    EXPECT_EQ(s.action("LOGIN", {{"mobile", kNumber}, {"password", "right"}}, "", "device-1")["status"], "OK");
    // A new device id at the guesser's address does not start the count again.
    EXPECT_NE(s.action("LOGIN", {{"mobile", kNumber}, {"password", "x"}}, "", "fresh-id")["message"],
              "Invalid mobile number or password.");
}

TEST(LoginLimits, EachFurtherFailureDoublesTheWait) {
    LiveService s;
    ASSERT_FALSE(s.registerAndLogin(kNumber, "right").empty());
    auto guess = [&] { return s.action("LOGIN", {{"mobile", kNumber}, {"password", "wrong"}}, "", "guesser"); };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(guess()["message"], "Invalid mobile number or password.");
    auto waits = guess();
    EXPECT_EQ(waits["message"], "Too many failed logins. Please try again in 5 seconds.");
    for (std::int64_t delay : {5, 10, 20, 40}) {
        s.clock.advance(delay - 1);
        EXPECT_NE(guess()["message"], "Invalid mobile number or password.") << delay;
        s.clock.advance(1);
        EXPECT_EQ(guess()["message"], "Invalid mobile number or password.") << delay;
    }
    // The waits stop growing at the cap, and the owner's right password from there gets in after one.
    s.clock.advance(80);
    EXPECT_EQ(s.action("LOGIN", {{"mobile", kNumber}, {"password", "right"}}, "", "guesser")["status"], "OK");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(guess()["message"], "Invalid mobile number or password.");
}

TEST(PasswordHashing, AFullPoolAnswersAtOnceAndTheRestOfTheServiceGoesOn) {
    // One hash at a time and none waiting: a flood of logins finds the pool full.
    LiveService s(json{{"password_hash", {{"workers", 1}, {"max_waiting", 0}}}, {"login", {{"free_failures", 100}}}});
    std::atomic<bool> flooding{true};
    std::atomic<int> healthy{0};
    std::thread health([&] {
        LoopbackClient c("127.0.0.1", s.port(), "127.0.0.3");
        while (flooding)
            if (c.request("GET", "/health").status == 200) healthy++;
    });
    auto burst = loginsAtOnce(s, 32, "", "wrong", "flood", "127.0.0.1", true);
    flooding = false;
    health.join();
    EXPECT_GT(burst.busy, 0);
    EXPECT_GT(burst.wrong, 0);
    EXPECT_EQ(burst.wrong + burst.busy, 32);
    EXPECT_GT(healthy, 0);
    // Once the flood is over, logins are checked again.
    EXPECT_EQ(s.action("LOGIN", {{"mobile", kNumber}, {"password", "x"}})["message"],
              "Invalid mobile number or password.");
}

TEST(PasswordHashing, TheMemoryBudgetBoundsHashesAtOnceAndWeakSettingsAreRefusedAtStart) {
    talvine::test::BackendProcess b(
        json{{"password_hash", {{"workers", 8}, {"memlimit_kib", 19456}, {"max_memory_kib", 2 * 19456}}}});
    EXPECT_NE(b.log().find("password hashing: 2 at once (19456 KiB each)"), std::string::npos) << b.log();
    b.stop();
    for (const auto& weak : {json{{"opslimit", 1}}, json{{"memlimit_kib", 19455}}}) {
        std::string out;
        ASSERT_EQ(b.command({"config", "--data", b.dataDir().string(), "set", "password_hash." + weak.begin().key(),
                             weak.begin()->dump()}),
                  0);
        int code = b.command({"--listen", "127.0.0.1:0", "--data", b.dataDir().string(), "--api-key-file",
                              (b.dir() / "api.key").string()},
                             &out);
        EXPECT_EQ(code, 1) << weak.dump();
        EXPECT_NE(out.find("below the minimum"), std::string::npos) << out;
        ASSERT_EQ(b.command({"config", "--data", b.dataDir().string(), "set", "password_hash." + weak.begin().key(),
                             weak.begin().key() == "opslimit" ? "2" : "19456"}),
                  0);
    }
}

} // namespace
