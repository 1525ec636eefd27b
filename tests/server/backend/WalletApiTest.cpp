// The wallet actions of the form API over real HTTP: orders, withdrawals, video rewards.
#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "BackendFixture.h"
#include "BackendProcess.h"
#include "SendAtOnce.h"

using nlohmann::json;
using talvine::test::BackendProcess;
using talvine::test::uid;
using Account = BackendProcess::Account;

namespace {

using WalletApi = talvine::test::WithBackend;

// Every request carries a's own token and names the other user only in user_id. The token itself
// works, so the test is about the service comparing its owner with the user named in the form.
TEST_F(WalletApi, ActionsNamingAnotherUserAreRefused) {
    auto a = b.registerUser("9000000040");
    auto other = b.registerUser("9000000041");
    b.deposit(other, 100);
    for (const auto& [tag, extra] :
         std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>{
             {"MAKE_PAYMENT_REQUEST", {{"coin", "100"}}},
             {"ACCOUNT", {{"transfer_type", "1"}, {"mobile", "9000000041"}, {"amount", "100"}}},
             {"PAYMENT_HISTORY", {}},
             {"REDEEM_HISTORY", {}},
             {"GAME_HISTORY", {}},
             {"VIDEO_REWARD", {}}}) {
        auto fields = extra;
        // The table is const, so each case works on a copy. The other user's id goes in front of
        // the fields that the action itself needs.
        fields.insert(fields.begin(), {"user_id", uid(other)});
        auto r = b.action(tag, fields, a.token);
        EXPECT_EQ(r["status"], "NOT_OK") << tag;
        EXPECT_TRUE(r["data"].empty()) << tag; // nothing of the other user leaks
    }
    // The 100 coins deposited at the start are still there, so none of the six refused actions
    // moved the other user's money.
    EXPECT_EQ(b.userInfo(other)["deposit_coin"], 100);
}

TEST_F(WalletApi, WithdrawalChecksHoldAndOperatorSettlement) {
    auto a = b.registerUser("9000000060");
    // The two balances are kept apart all through the test. The 360 won coins go 360, 160, 0 and,
    // after the failed withdrawal, 200, while the 500 deposited coins must not change.
    b.winCoins(a, 360); // withdrawable
    b.deposit(a, 500);  // not withdrawable
    auto withdraw = [&](const std::string& amount, const std::string& mobile = "9000000060") {
        return b.action("ACCOUNT",
                        {{"transfer_type", "1"}, {"user_id", uid(a)}, {"mobile", mobile}, {"amount", amount}}, a.token);
    };
    // The two amounts sit just outside the allowed range of 100 to 360. With the deposit the user
    // holds 860 coins, so the refusal of 361 shows that deposited coins do not count towards a
    // withdrawal.
    EXPECT_EQ(withdraw("99")["message"], "The least you can withdraw is 100 coins.");
    EXPECT_EQ(withdraw("361")["message"], "You do not have enough coins to withdraw.");
    EXPECT_EQ(withdraw("12.5")["status"], "NOT_OK");
    EXPECT_EQ(withdraw("-100")["status"], "NOT_OK");
    EXPECT_EQ(withdraw("150", "")["status"], "NOT_OK");
    // The coins leave the balance when the request is accepted, not when an operator settles it:
    // 360 - 200 = 160 right away.
    auto ok = withdraw("200");
    ASSERT_EQ(ok["status"], "OK");
    EXPECT_FALSE(ok["message"].get<std::string>().empty());
    EXPECT_EQ(b.userInfo(a)["coin"], 160);
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 500);
    ASSERT_EQ(withdraw("160")["status"], "OK"); // the whole remaining balance
    EXPECT_EQ(b.userInfo(a)["coin"], 0);

    auto history = b.action("REDEEM_HISTORY", {{"user_id", uid(a)}}, a.token);
    ASSERT_EQ(history["data"].size(), 2u);
    // The history has the newest entry first, so index 0 is the withdrawal of 160 and index 1 the
    // one of 200. The ids below are taken in that order: first is the 200, second the 160.
    EXPECT_EQ(history["data"][0]["amount"], "160");
    EXPECT_EQ(history["data"][0]["status"], "0");
    EXPECT_EQ(history["data"][0]["mobile_number"], "9000000060");
    EXPECT_FALSE(history["data"][0]["date"].get<std::string>().empty());
    std::string first = history["data"][1]["id"], second = history["data"][0]["id"];

    std::string out;
    ASSERT_EQ(b.command({"withdrawal", "--data", b.dataDir().string(), "list", "pending"}, &out), 0);
    // The list prints one line for each pending withdrawal, so two line ends mean that both are
    // still open.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2);
    ASSERT_EQ(b.command({"withdrawal", "--data", b.dataDir().string(), "failed", first}), 0);
    // The balance was 0 after both withdrawals. Failing the one of 200 brings it to 200, and the
    // 160 stays out because that withdrawal is still pending.
    EXPECT_EQ(b.userInfo(a)["coin"], 200); // a failed withdrawal returns the coins
    ASSERT_EQ(b.command({"withdrawal", "--data", b.dataDir().string(), "paid", second}), 0);
    // A withdrawal is settled once. Repeating either result, or naming an id that does not exist,
    // must end with an exit code other than 0. The balance check that follows would show 400 if
    // the second "failed" had returned the coins again.
    EXPECT_NE(b.command({"withdrawal", "--data", b.dataDir().string(), "paid", second}), 0);
    EXPECT_NE(b.command({"withdrawal", "--data", b.dataDir().string(), "failed", first}), 0);
    EXPECT_NE(b.command({"withdrawal", "--data", b.dataDir().string(), "paid", "999"}), 0);
    EXPECT_EQ(b.userInfo(a)["coin"], 200);
    history = b.action("REDEEM_HISTORY", {{"user_id", uid(a)}}, a.token);
    // The status was "0" while pending; "1" is paid and "2" is failed. Settling does not reorder
    // the history, so index 0 is still the 160.
    EXPECT_EQ(history["data"][0]["status"], "1");
    EXPECT_EQ(history["data"][1]["status"], "2");
    // Stored as every version has stored them, which existing databases hold.
    EXPECT_EQ(b.db().value("SELECT status FROM withdrawals WHERE id = $1", {second}), "1");
    EXPECT_EQ(b.db().value("SELECT status FROM withdrawals WHERE id = $1", {first}), "2");
    EXPECT_EQ(b.command({"ledger", "--data", b.dataDir().string()}), 0);
}

// The app checks a withdrawal against the minimum_coin_limit it is told, the service against its own
// reading of the same setting: with a stored configuration that does not name it (here one that changes
// another member of game_constrains), both are the one default, 100.
TEST_F(WalletApi, TheSmallestWithdrawalIsTheOneTheAppIsTold) {
    ASSERT_EQ(b.command({"config", "--data", b.dataDir().string(), "set", "game_constrains.what_app", "1"}), 0);
    auto a = b.registerUser("9000000061");
    b.winCoins(a, 360);
    auto refresh = b.action("USER_INFO", {{"token", a.token}}, a.token);
    ASSERT_EQ(refresh["status"], "OK");
    EXPECT_EQ(refresh["data"]["game_constrains"]["minimum_coin_limit"], 100);
    auto withdraw = [&](const std::string& amount) {
        return b.action("ACCOUNT",
                        {{"transfer_type", "1"}, {"user_id", uid(a)}, {"mobile", "9000000061"}, {"amount", amount}},
                        a.token);
    };
    // 99 and 100 are the two sides of the limit. The refused request takes nothing and the
    // accepted one takes 100, which leaves 260 of the 360.
    auto below = withdraw("99");
    EXPECT_EQ(below["status"], "NOT_OK");
    EXPECT_EQ(below["message"], "The least you can withdraw is 100 coins.");
    EXPECT_EQ(withdraw("100")["status"], "OK");
    EXPECT_EQ(b.userInfo(a)["coin"], 260);
}

TEST_F(WalletApi, VideoRewardsUpToTheDailyCap) {
    auto a = b.registerUser("9000000070");
    // These requests carry no request_key, so each one counts as a new reward. Five rewards of 5
    // coins make the 25 checked below, and the sixth request meets the cap.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(b.action("VIDEO_REWARD", {{"user_id", uid(a)}}, a.token)["status"], "OK");
    auto capped = b.action("VIDEO_REWARD", {{"user_id", uid(a)}}, a.token);
    EXPECT_EQ(capped["status"], "NOT_OK");
    EXPECT_FALSE(capped["message"].get<std::string>().empty());
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 25);
    EXPECT_EQ(b.userInfo(a)["coin"], 0); // free coins are not withdrawable
}

TEST_F(WalletApi, ARequestSentAgainWithItsKeyMovesTheMoneyOnceAndAnswersAsTheFirstTime) {
    auto a = b.registerUser("9000000080");
    b.winCoins(a, 360);
    auto keyed = [&](const std::string& tag, std::vector<std::pair<std::string, std::string>> fields,
                     const std::string& key, const Account& who) {
        // The fields come in by value, so the caller's list stays as it was. An empty key leaves
        // request_key out of the form altogether.
        fields.insert(fields.begin(), {"user_id", uid(who)});
        if (!key.empty()) fields.emplace_back("request_key", key);
        return b.action(tag, fields, who.token);
    };
    auto withdraw = [&](const std::string& amount, const std::string& key, const Account& who) {
        return keyed("ACCOUNT", {{"transfer_type", "1"}, {"mobile", who.mobile}, {"amount", amount}}, key, who);
    };
    // Each action twice with one key: done once, and the repeat gets the first answer.
    const std::string k1 = "withdrawal-0001-aaaa", k2 = "payment-order-0002-b", k3 = "video-reward-0003-cc";
    auto first = withdraw("100", k1, a);
    ASSERT_EQ(first["status"], "OK");
    // The whole JSON answer is compared, not just the status, so the repeat must also return the
    // same message and data as the first request.
    EXPECT_EQ(withdraw("100", k1, a), first);
    auto order = keyed("MAKE_PAYMENT_REQUEST", {{"coin", "50"}}, k2, a);
    ASSERT_EQ(order["status"], "OK");
    EXPECT_EQ(keyed("MAKE_PAYMENT_REQUEST", {{"coin", "50"}}, k2, a), order);
    auto reward = keyed("VIDEO_REWARD", {}, k3, a);
    ASSERT_EQ(reward["status"], "OK");
    EXPECT_EQ(keyed("VIDEO_REWARD", {}, k3, a), reward);
    // One withdrawal leaves 360 - 100 = 260; a second would leave 160. The deposit side holds the
    // 5 coins of a single reward, as the order of 50 was made but never paid.
    EXPECT_EQ(b.userInfo(a)["coin"], 260);
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 5);
    EXPECT_EQ(b.action("REDEEM_HISTORY", {{"user_id", uid(a)}}, a.token)["data"].size(), 1u);
    const auto payments = b.action("PAYMENT_HISTORY", {{"user_id", uid(a)}}, a.token)["data"];
    EXPECT_EQ(std::count_if(payments.begin(), payments.end(), [](const json& p) { return p["payed_amount"] == "50"; }),
              1);

    // Twenty at once with one key: one withdrawal, every answer the same.
    const std::string body = talvine::test::appForm("ACCOUNT",
                                                    {{"transfer_type", "1"},
                                                     {"user_id", uid(a)},
                                                     {"mobile", a.mobile},
                                                     {"amount", "100"},
                                                     {"request_key", "withdrawal-0004-dddd"}},
                                                    a.token)
                                 .encode();
    // All twenty requests send the same encoded body. The set merges equal answers, so a size of 1
    // means that no request got a different one, and the balance goes from 260 to 160 only once.
    std::set<std::string> answers;
    for (const auto& r : talvine::test::sendAtOnce(
             20, [&](int) { return b.port(); },
             [&](talvine::server::LoopbackClient&c, int) { return c.postForm("/public/V0.5/", body); }))
        answers.insert(r.body);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(json::parse(*answers.begin())["status"], "OK");
    EXPECT_EQ(b.userInfo(a)["coin"], 160);

    // The key of one request names no other: another amount with it is refused.
    EXPECT_EQ(withdraw("150", k1, a)["message"], "This request key was used for another request.");
    // A refusal keeps nothing: once the balance is there, the same request with its key goes through.
    EXPECT_EQ(withdraw("300", "withdrawal-0005-eeee", a)["message"], "You do not have enough coins to withdraw.");
    // The refused 300 was more than the 160 coins left. With 180 more the balance is 340, so the
    // repeat is judged anew and leaves 40.
    b.winCoins(a, 180);
    EXPECT_EQ(withdraw("300", "withdrawal-0005-eeee", a)["status"], "OK");
    EXPECT_EQ(b.userInfo(a)["coin"], 40);
    // Keys are each user's own; one the app would not make is refused.
    auto other = b.registerUser("9000000081");
    // This user sends the very key that a used for its first withdrawal, with the same amount, and
    // still gets a withdrawal of its own.
    b.winCoins(other, 180);
    EXPECT_EQ(withdraw("100", k1, other)["status"], "OK");
    // The four keys are too short, contain spaces, are too long at 65 characters, or contain a
    // semicolon. This user has taken no video reward yet, so the daily cap cannot be the reason
    // for the refusal.
    for (const std::string& bad : {std::string("short"), std::string("with space in the key 1"), std::string(65, 'k'),
                                   std::string("semi;colon-0123456789")})
        EXPECT_EQ(keyed("VIDEO_REWARD", {}, bad, other)["status"], "NOT_OK") << bad;
    EXPECT_EQ(b.command({"ledger", "--data", b.dataDir().string()}), 0);
}

} // namespace
