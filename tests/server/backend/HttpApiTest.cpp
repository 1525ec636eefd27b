// The app's actions over real HTTP against the real program and a real SQLite file.
#include "BackendProcess.h"

#include "common/Crypto.h"
#include "common/Sqlite.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>

using nlohmann::json;
using talvine::test::BackendProcess;
using Account = BackendProcess::Account;

namespace {

// Form fields travel as text, so the numeric id has to be converted for every user_id field. The
// JSON bodies of the internal calls take the number itself.
std::string uid(const Account& a) {
    return std::to_string(a.id);
}

// GoogleTest builds a new fixture object for each test, so each test gets its own BackendProcess
// through this member. That is why a number registered in one test counts as unknown in another,
// and why a used-up limit in one test cannot disturb the next.
class Backend : public ::testing::Test {
protected:
    BackendProcess b;
};

// Walks one account through the sign-up done by registerUser and then reads USER_INFO. Members
// that come from the configuration are checked for their JSON type, and members of the new account
// for their exact values, because a client reading a number where it gets text would break
// although the content looks right.
TEST_F(Backend, RegistrationFromNumberCheckToRefreshDeliversEveryMember) {
    auto a = b.registerUser("9000000001", "my pass word", "Asha");
    ASSERT_GT(a.id, 0);
    EXPECT_EQ(a.token.size(), 64u);
    auto exists = b.action("USER_EXIST", {{"mobile", "9000000001"}});
    EXPECT_EQ(exists["status"], "OK");
    EXPECT_FALSE(exists["message"].get<std::string>().empty());

    auto info = b.action("USER_INFO", {{"token", a.token}}, a.token);
    ASSERT_EQ(info["status"], "OK");
    // d is a reference into info, so info has to stay alive and unchanged for as long as d, gc and
    // u are used.
    const json& d = info["data"];
    EXPECT_TRUE(d["FORCE_UPDATE"].is_number_integer());
    EXPECT_TRUE(d["PORT"].is_number_integer());
    EXPECT_TRUE(d["KEY"].is_string());
    EXPECT_TRUE(d["IP_ADDRESS"].is_string());
    EXPECT_TRUE(d["Text_MSG"].is_object());
    for (const char* k : {"WITHDRAW_COIN", "DEPOSIT_COIN", "COIN_TO_RUPEE"})
        EXPECT_TRUE(d["Text_MSG"][k].is_string()) << k;
    EXPECT_TRUE(d["feature"]["YOUTUBE"].is_number_integer());
    ASSERT_TRUE(d["Game_Price"]["ONLINE"].is_array());
    for (const auto& e : d["Game_Price"]["ONLINE"]) {
        EXPECT_TRUE(e["price"].is_string());
        EXPECT_TRUE(e["TimingLabel"].is_string());
        EXPECT_TRUE(e["ON"].is_string());
    }
    EXPECT_TRUE(d["ReferralText"].is_string());
    EXPECT_TRUE(d["NOTICE"].is_number_integer());
    EXPECT_TRUE(d["NOTICE_TEXT"].is_string());
    EXPECT_TRUE(d["ads"]["status"].is_number_integer());
    EXPECT_TRUE(d["ads"]["ad"].is_array());
    const json& gc = d["game_constrains"];
    for (const char* k : {"game_running", "ads_on", "what_app", "minimum_coin_limit"})
        EXPECT_TRUE(gc[k].is_number_integer()) << k;
    for (const char* k : {"welcome_message", "youtube_link", "app_url", "stop_reason", "app_version"})
        EXPECT_TRUE(gc[k].is_string()) << k;
    // A fatal check, because the next lines index the first element and that needs a real array.
    ASSERT_TRUE(d["user"].is_array());
    const json& u = d["user"][0];
    EXPECT_EQ(u["id"], a.id);
    EXPECT_EQ(u["token"], a.token); // the app stores it again; a missing token would log it out
    EXPECT_EQ(u["name"], "Asha");
    EXPECT_EQ(u["image"], "Avatar (6)");
    EXPECT_EQ(u["mobile"], "9000000001");
    // Both balances of a new account start at zero and are kept apart: coin can be withdrawn,
    // deposit_coin cannot. Later tests rely on this when they add up exact amounts.
    EXPECT_EQ(u["coin"], 0);
    EXPECT_EQ(u["deposit_coin"], 0);
    EXPECT_EQ(u["r_code"].get<std::string>().size(), 8u);
    EXPECT_TRUE(u["email"].is_string());

    // Secrets stay out of the log.
    std::string log = b.log();
    // The log is read after the password, the code, the token and the key have all been through
    // the service. The password literal is wrapped in std::string because a range-for over a
    // braced list needs one common element type.
    for (const std::string& secret :
         {a.token, std::string("my pass word"), b.lastCode("9000000001"), talvine::test::kApiKey})
        EXPECT_EQ(log.find(secret), std::string::npos);
}

TEST_F(Backend, ReferralCodeLinksTheInviter) {
    auto parent = b.registerUser("9000000002");
    std::string code = b.userInfo(parent)["r_code"];
    auto child = b.registerUser("9000000003", "pw", "Kid", code);
    auto orphan = b.registerUser("9000000004", "pw", "Solo", "NOSUCHCODE");
    ASSERT_GT(orphan.id, 0); // an unknown code does not block the registration
    // Opens the service's own SQLite file next to the running service, because the link to the
    // inviter is checked in the users table itself and not through an action.
    talvine::server::sql::Database db((b.dataDir() / "talvine.db").string());
    // COALESCE turns a NULL parent into 0, so "no inviter" can be compared as a plain integer. The
    // second query uses this for the account with the unknown code.
    auto s = db.prepare("SELECT COALESCE(parent_id, 0) FROM users WHERE id = ?");
    s.bind(1, child.id);
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.integer(0), parent.id);
    s.run();
    auto o = db.prepare("SELECT COALESCE(parent_id, 0) FROM users WHERE id = ?");
    o.bind(1, orphan.id);
    ASSERT_TRUE(o.step());
    EXPECT_EQ(o.integer(0), 0);
    o.run();
}

TEST_F(Backend, OneTimePasswordRefusals) {
    const std::string m = "9000000010";
    // The request always names number m, while the record passed in can carry another number or be
    // made with another key. That lets each refusal below differ from a good request in a single
    // point.
    auto request = [&](const std::string& record) {
        return b.action("OTP",
                        {{"mobile", m}, {"type", "SIGN_UP"}, {"description", "x"}, {"paytm", ""}, {"data", record}});
    };
    // A record for another number, or with a wrong key, is refused.
    EXPECT_EQ(request(talvine::test::registrationRecord("A", "9000000099", "pw", ""))["status"], "NOT_OK");
    EXPECT_EQ(request(talvine::test::registrationRecord("A", m, "pw", "", "wrong-key"))["status"], "NOT_OK");
    EXPECT_EQ(request("not json")["status"], "NOT_OK");
    EXPECT_EQ(b.action("OTP", {{"mobile", "12345"}, {"type", "SIGN_UP"}, {"data", "{}"}})["status"], "NOT_OK");

    auto otp = request(talvine::test::registrationRecord("A", m, "pw", ""));
    ASSERT_EQ(otp["status"], "OK");
    std::string record = otp["data"][0];
    std::string code = b.lastCode(m);
    ASSERT_EQ(code.size(), 6u);
    // The wrong code must differ from the real one even in the unlikely case that the real one is
    // 000000, otherwise a try meant to fail would succeed.
    std::string wrong = code == "000000" ? "111111" : "000000";
    for (int i = 0; i < 5; ++i) {
        auto r = b.action("VERIFY_OTP", {{"record", record}, {"otp", wrong}});
        EXPECT_EQ(r["status"], "NOT_OK");
    }
    // Five wrong tries use the code up, even for the right digits.
    auto late = b.action("VERIFY_OTP", {{"record", record}, {"otp", code}});
    EXPECT_EQ(late["status"], "NOT_OK");
    EXPECT_EQ(b.action("USER_EXIST", {{"mobile", m}})["status"], "NOT_OK");
    EXPECT_EQ(b.action("VERIFY_OTP", {{"record", "no-such-record"}, {"otp", code}})["status"], "NOT_OK");
    EXPECT_EQ(b.action("VERIFY_OTP", {{"record", ""}, {"otp", code}})["status"], "NOT_OK");

    // Default limit: five codes per number per hour (one used above).
    int accepted = 1;
    for (int i = 0; i < 6; ++i)
        if (request(talvine::test::registrationRecord("A", m, "pw", ""))["status"] == "OK") ++accepted;
    EXPECT_EQ(accepted, 5);

    // A second registration of a taken number is refused at the code request.
    auto taken = b.registerUser("9000000011");
    auto again = b.action("OTP", {{"mobile", "9000000011"},
                                  {"type", "SIGN_UP"},
                                  {"description", ""},
                                  {"paytm", ""},
                                  {"data", talvine::test::registrationRecord("B", "9000000011", "pw", "")}});
    EXPECT_EQ(again["status"], "NOT_OK");
}

// Checks that failed logins are counted per number. The failures that matter are those for
// a.mobile: one directly after registration and four in the loop. The tries for the unknown number
// and the empty number do not belong to it.
TEST_F(Backend, LoginRefusalsAndRateLimit) {
    auto a = b.registerUser("9000000020", "right");
    auto bad = b.action("LOGIN", {{"mobile", a.mobile}, {"password", "wrong"}});
    EXPECT_EQ(bad["status"], "NOT_OK");
    auto unknown = b.action("LOGIN", {{"mobile", "9000000029"}, {"password", "wrong"}});
    EXPECT_EQ(unknown["message"], bad["message"]); // no hint whether the number exists
    EXPECT_EQ(b.action("LOGIN", {{"mobile", ""}, {"password", ""}})["status"], "NOT_OK");
    // Each try comes from another device name, and so does the final one, which has no failures of
    // its own. The refusal that follows must therefore come from the count kept for the number, 1
    // + 4 = 5.
    for (int i = 0; i < 4; ++i)
        b.action("LOGIN", {{"mobile", a.mobile}, {"password", "wrong"}}, "", "device-" + std::to_string(i));
    // Five failures for the number: even the right password waits now.
    auto blocked = b.action("LOGIN", {{"mobile", a.mobile}, {"password", "right"}}, "", "device-9");
    EXPECT_EQ(blocked["status"], "NOT_OK");
    EXPECT_NE(blocked["message"].get<std::string>().find("Too many"), std::string::npos);
}

TEST_F(Backend, PasswordChangeRevokesEveryTokenOfTheUser) {
    auto a = b.registerUser("9000000030", "old pass");
    // A second login from another device gives the same user a second token, so the test can tell
    // revoking the calling token from revoking them all.
    auto second = b.action("LOGIN", {{"mobile", a.mobile}, {"password", "old pass"}}, "", "device-2");
    std::string otherToken = second["data"][0]["token"];
    // The token belongs to a.mobile, so naming another number is refused. This refusal and the one
    // for the empty password must leave the token valid, since the successful change afterwards
    // still uses it.
    EXPECT_EQ(b.action("NEW_PASSWORD", {{"mobile", "9999999999"}, {"password", "new pass"}}, a.token)["status"],
              "NOT_OK");
    EXPECT_EQ(b.action("NEW_PASSWORD", {{"mobile", a.mobile}, {"password", ""}}, a.token)["status"], "NOT_OK");
    auto changed = b.action("NEW_PASSWORD", {{"mobile", a.mobile}, {"password", "new pass"}}, a.token);
    ASSERT_EQ(changed["status"], "OK");
    // Both tokens are tried on a reading action and on one that gives coins. NOT_VALID is a
    // different answer from NOT_OK: it says that the token is no longer accepted, not that the
    // request was wrong.
    for (const auto& t : {a.token, otherToken}) {
        EXPECT_EQ(b.action("USER_INFO", {{"token", t}}, t)["status"], "NOT_VALID");
        EXPECT_EQ(b.action("VIDEO_REWARD", {{"user_id", uid(a)}}, t)["status"], "NOT_VALID");
    }
    EXPECT_EQ(b.action("LOGIN", {{"mobile", a.mobile}, {"password", "old pass"}})["status"], "NOT_OK");
    EXPECT_EQ(b.action("LOGIN", {{"mobile", a.mobile}, {"password", "new pass"}})["status"], "OK");
}

TEST_F(Backend, EveryLoggedInActionAnswersNotValidForAnUnknownToken) {
    // Each entry is a tag with its form fields, otherwise filled in plausibly. No user is
    // registered in this test, so NOT_VALID also shows that the token is judged before the user id
    // or the amounts. A new action that needs a login should be added here.
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> actions = {
        {"USER_INFO", {{"token", "bogus"}}},
        {"NEW_PASSWORD", {{"mobile", "9000000000"}, {"password", "x"}}},
        {"MAKE_PAYMENT_REQUEST", {{"user_id", "1"}, {"coin", "100"}}},
        {"ACCOUNT", {{"transfer_type", "1"}, {"user_id", "1"}, {"mobile", "9000000000"}, {"amount", "100"}}},
        {"PAYMENT_HISTORY", {{"user_id", "1"}}},
        {"REDEEM_HISTORY", {{"user_id", "1"}}},
        {"GAME_HISTORY", {{"user_id", "1"}}},
        {"VIDEO_REWARD", {{"user_id", "1"}}},
    };
    for (const auto& [tag, fields] : actions) {
        EXPECT_EQ(b.action(tag, fields, "bogus")["status"], "NOT_VALID") << tag;
        auto noToken = fields;
        // USER_INFO carries the token among its own fields, so it has to be blanked there as well.
        // The other actions get theirs through the third argument alone.
        if (tag == "USER_INFO") noToken = {{"token", ""}};
        EXPECT_EQ(b.action(tag, noToken, "")["status"], "NOT_VALID") << tag;
    }
}

TEST_F(Backend, ActionsNamingAnotherUserAreRefused) {
    auto a = b.registerUser("9000000040");
    auto other = b.registerUser("9000000041");
    // Gives the other user a known balance, so that a change caused by any of the calls below
    // would show at the end of the test.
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
        // Puts the other user's id in front of the remaining fields while the call uses a's token.
        // The fields are copied first because the list entries are bound as const.
        fields.insert(fields.begin(), {"user_id", uid(other)});
        auto r = b.action(tag, fields, a.token);
        EXPECT_EQ(r["status"], "NOT_OK") << tag;
        EXPECT_TRUE(r["data"].empty()) << tag; // nothing of the other user leaks
    }
    // A video reward adds to deposit_coin, so one that reached the wrong user would make this more
    // than 100.
    EXPECT_EQ(b.userInfo(other)["deposit_coin"], 100);
}

TEST_F(Backend, PaymentOrderPageAndDoubleCompletionCreditsOnce) {
    auto a = b.registerUser("9000000050", "pw", "Payer <b>");
    // "abc", "10.5", the empty text and "1e3" are not plain whole numbers. 0, -5, 9 and 100001
    // are, and are refused for their size.
    for (const char* bad : {"0", "-5", "abc", "10.5", "", "9", "100001", "1e3"})
        EXPECT_EQ(b.action("MAKE_PAYMENT_REQUEST", {{"user_id", uid(a)}, {"coin", bad}}, a.token)["status"], "NOT_OK")
            << bad;
    auto order = b.action("MAKE_PAYMENT_REQUEST", {{"user_id", uid(a)}, {"coin", "250"}}, a.token);
    ASSERT_EQ(order["status"], "OK");
    std::string id = order["data"]["order_id"];
    EXPECT_EQ(id.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), std::string::npos); // goes into a URL as is

    auto page = b.get("/public/V0.5/app_payment.php?order_id=" + id);
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.header("Content-Type").find("text/html"), std::string::npos);
    EXPECT_NE(page.body.find(id), std::string::npos);
    // The angle brackets tie the match to the text of an element, so the digits 250 inside an
    // order id would not satisfy it.
    EXPECT_NE(page.body.find(">250<"), std::string::npos);
    // The name was registered with markup in it. The page has to show it escaped, and the next
    // check makes sure that the raw form does not appear as well.
    EXPECT_NE(page.body.find("Payer &lt;b&gt;"), std::string::npos);
    EXPECT_EQ(page.body.find("Payer <b>"), std::string::npos);
    EXPECT_NE(page.body.find("id=\"pay\""), std::string::npos);
    EXPECT_NE(page.body.find("id=\"cancel\""), std::string::npos);

    // Paying three times must give the same page each time and credit 250 once. Crediting each
    // call would leave 750 in the balance check that follows.
    for (int i = 0; i < 3; ++i) {
        auto paid = b.post("order_id=" + id + "&action=pay", "/public/V0.5/app_payment.php");
        EXPECT_EQ(paid.status, 200);
        EXPECT_NE(paid.body.find("data-state=\"paid\""), std::string::npos);
    }
    // Cancelling comes after the payment and must not undo it: the balance stays at 250 and the
    // history still shows status 1.
    b.post("order_id=" + id + "&action=cancel", "/public/V0.5/app_payment.php");
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 250);
    EXPECT_EQ(b.userInfo(a)["coin"], 0);

    auto history = b.action("PAYMENT_HISTORY", {{"user_id", uid(a)}}, a.token);
    ASSERT_EQ(history["data"].size(), 1u);
    EXPECT_EQ(history["data"][0]["request_id"], id);
    EXPECT_EQ(history["data"][0]["payed_amount"], "250");
    // The status is sent as text: "1" stands for a paid order, and further down "2" for a
    // cancelled one.
    EXPECT_EQ(history["data"][0]["status"], "1");
    EXPECT_FALSE(history["data"][0]["payment_date"].get<std::string>().empty());

    // A cancelled order stays unpaid.
    auto second = b.action("MAKE_PAYMENT_REQUEST", {{"user_id", uid(a)}, {"coin", "40"}}, a.token);
    std::string id2 = second["data"]["order_id"];
    b.post("order_id=" + id2 + "&action=cancel", "/public/V0.5/app_payment.php");
    // Cancelling is final. A later payment answers with the cancelled page and the balance stays
    // at 250 instead of rising to 290.
    auto payAfterCancel = b.post("order_id=" + id2 + "&action=pay", "/public/V0.5/app_payment.php");
    EXPECT_NE(payAfterCancel.body.find("data-state=\"cancelled\""), std::string::npos);
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 250);
    history = b.action("PAYMENT_HISTORY", {{"user_id", uid(a)}}, a.token);
    ASSERT_EQ(history["data"].size(), 2u);
    EXPECT_EQ(history["data"][0]["request_id"], id2); // newest first
    EXPECT_EQ(history["data"][0]["status"], "2");

    // An order id that does not exist gives 404, while a request without the parameter gives 400.
    EXPECT_EQ(b.get("/public/V0.5/app_payment.php?order_id=NOPE").status, 404);
    EXPECT_EQ(b.get("/public/V0.5/app_payment.php").status, 400);
    EXPECT_EQ(b.command({"ledger", "--data", b.dataDir().string()}), 0);
}

TEST_F(Backend, WithdrawalChecksHoldAndOperatorSettlement) {
    auto a = b.registerUser("9000000060");
    // The two helpers fill different balances, 360 in coin and 500 in deposit_coin. The amounts
    // below are chosen so that only the first can explain the answers.
    b.winCoins(a, 360); // withdrawable
    b.deposit(a, 500);  // not withdrawable
    auto withdraw = [&](const std::string& amount, const std::string& mobile = "9000000060") {
        return b.action("ACCOUNT",
                        {{"transfer_type", "1"}, {"user_id", uid(a)}, {"mobile", mobile}, {"amount", amount}}, a.token);
    };
    // 99 lies one below the minimum of 100, and 361 one above the withdrawable 360. The second is
    // refused although both balances together hold 860, so deposited coins do not count.
    EXPECT_EQ(withdraw("99")["message"], "The minimum amount you can withdraw from your wallet is Rs.100.");
    EXPECT_EQ(withdraw("361")["message"], "You do not have enough coin to withdraw.");
    EXPECT_EQ(withdraw("12.5")["status"], "NOT_OK");
    EXPECT_EQ(withdraw("-100")["status"], "NOT_OK");
    EXPECT_EQ(withdraw("150", "")["status"], "NOT_OK");
    auto ok = withdraw("200");
    ASSERT_EQ(ok["status"], "OK");
    EXPECT_FALSE(ok["message"].get<std::string>().empty());
    // The amount leaves the balance when the request is made, 360 - 200 = 160, not when the
    // operator settles it. Otherwise the same coins could be requested twice while the first
    // request is still open.
    EXPECT_EQ(b.userInfo(a)["coin"], 160);
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 500);
    ASSERT_EQ(withdraw("160")["status"], "OK"); // the whole remaining balance
    EXPECT_EQ(b.userInfo(a)["coin"], 0);

    auto history = b.action("REDEEM_HISTORY", {{"user_id", uid(a)}}, a.token);
    ASSERT_EQ(history["data"].size(), 2u);
    EXPECT_EQ(history["data"][0]["amount"], "160");
    EXPECT_EQ(history["data"][0]["status"], "0");
    EXPECT_EQ(history["data"][0]["mobile_number"], "9000000060");
    EXPECT_FALSE(history["data"][0]["date"].get<std::string>().empty());
    // The history is newest first, so index 1 is the withdrawal of 200 and index 0 the one of 160.
    // These ids are what the operator command takes.
    std::string first = history["data"][1]["id"], second = history["data"][0]["id"];

    std::string out;
    ASSERT_EQ(b.command({"withdrawal", "--data", b.dataDir().string(), "list", "pending"}, &out), 0);
    // The list prints one line for each pending withdrawal, so two line ends mean two entries.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2);
    ASSERT_EQ(b.command({"withdrawal", "--data", b.dataDir().string(), "failed", first}), 0);
    // The balance was 0 after both requests and the 200 of the first one come back.
    EXPECT_EQ(b.userInfo(a)["coin"], 200); // a failed withdrawal returns the coins
    ASSERT_EQ(b.command({"withdrawal", "--data", b.dataDir().string(), "paid", second}), 0);
    // A settled withdrawal cannot be settled again, whether with the same outcome or not, and an
    // unknown id fails too. Returning the first one twice would bring the balance to 400, which
    // the check after these calls would notice.
    EXPECT_NE(b.command({"withdrawal", "--data", b.dataDir().string(), "paid", second}), 0);
    EXPECT_NE(b.command({"withdrawal", "--data", b.dataDir().string(), "failed", first}), 0);
    EXPECT_NE(b.command({"withdrawal", "--data", b.dataDir().string(), "paid", "999"}), 0);
    EXPECT_EQ(b.userInfo(a)["coin"], 200);
    history = b.action("REDEEM_HISTORY", {{"user_id", uid(a)}}, a.token);
    // The status is "0" while pending, "1" once paid and "2" once failed. The withdrawal of 160 is
    // the newer one and was paid, the one of 200 was returned.
    EXPECT_EQ(history["data"][0]["status"], "1");
    EXPECT_EQ(history["data"][1]["status"], "2");
    EXPECT_EQ(b.command({"ledger", "--data", b.dataDir().string()}), 0);
}

TEST_F(Backend, VideoRewardsUpToTheDailyCap) {
    auto a = b.registerUser("9000000070");
    // Five rewards are granted and add up to 25 in deposit_coin, that is 5 each. The sixth call is
    // refused and adds nothing.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(b.action("VIDEO_REWARD", {{"user_id", uid(a)}}, a.token)["status"], "OK");
    auto capped = b.action("VIDEO_REWARD", {{"user_id", uid(a)}}, a.token);
    EXPECT_EQ(capped["status"], "NOT_OK");
    EXPECT_FALSE(capped["message"].get<std::string>().empty());
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 25);
    EXPECT_EQ(b.userInfo(a)["coin"], 0); // free coins are not withdrawable
}

// Follows stakes through the internal interface: starting a game charges the players, finishing it
// pays the winner or returns the stakes. Both calls can be repeated unchanged without moving coins
// again, but the same game id with other details is refused.
TEST_F(Backend, ArenaSettlesStakesIdempotentlyAndRecordsHistory) {
    auto p1 = b.registerUser("9000000080", "pw", "Asha");
    auto p2 = b.registerUser("9000000081", "pw", "Rook");
    auto poor = b.registerUser("9000000082", "pw", "Poor");
    b.deposit(p1, 30);
    b.winCoins(p1, 90); // p1 now has deposit 30 (after the helper's own stake) and coin 90
    b.deposit(p2, 100);
    auto before = b.userInfo(p1);
    ASSERT_EQ(before["deposit_coin"], 30);
    ASSERT_EQ(before["coin"], 90);

    // The inner braces with two numbers become a JSON array, while the outer pairs that begin with
    // a string become object members.
    json start = {{"game_id", "G-1"}, {"room_id", "room 1"}, {"stake", 50}, {"players", {p1.id, p2.id}}};
    auto s1 = b.internal("game/start", start);
    ASSERT_EQ(s1["status"], "OK") << s1.dump();
    EXPECT_EQ(b.internal("game/start", start)["status"], "OK"); // repeated: no second charge
    auto u1 = b.userInfo(p1);
    EXPECT_EQ(u1["deposit_coin"], 0); // deposited coins go first
    // The stake of 50 takes the 30 deposited coins first and the missing 20 from coin, 90 - 20 =
    // 70. A second charge by the repeated start would have lowered this further.
    EXPECT_EQ(u1["coin"], 70);
    EXPECT_EQ(b.userInfo(p2)["deposit_coin"], 50);
    // Same game id, other stake. This is not a repetition of the first call, so it must not be
    // answered as one.
    json changed = start;
    changed["stake"] = 60;
    EXPECT_EQ(b.internal("game/start", changed)["status"], "NOT_OK");

    // p1 still has 70 and could pay, the other player has nothing. The start either charges all
    // players or none, and the answer lists the ids of those who could not pay.
    auto refused =
        b.internal("game/start", {{"game_id", "G-2"}, {"room_id", "r"}, {"stake", 50}, {"players", {p1.id, poor.id}}});
    EXPECT_EQ(refused["status"], "NOT_OK");
    EXPECT_EQ(refused["data"]["refused"], json::array({poor.id}));
    EXPECT_EQ(b.userInfo(p1)["coin"], 70); // nothing taken from the one who could pay

    json finish = {{"game_id", "G-1"}, {"result", "win"}, {"winner", p2.id}};
    auto f1 = b.internal("game/finish", finish);
    ASSERT_EQ(f1["status"], "OK") << f1.dump();
    EXPECT_EQ(f1["data"]["winning_amount"], 90); // pot 100 less 10 %
    // The identical result is accepted again, but a different one for a game already finished is
    // refused. The winner's balance of 90 shows that the prize was paid once.
    EXPECT_EQ(b.internal("game/finish", finish)["status"], "OK");
    EXPECT_EQ(b.internal("game/finish", {{"game_id", "G-1"}, {"result", "draw"}})["status"], "NOT_OK");
    // The prize goes into coin and is therefore withdrawable. The 50 left in deposit_coin is not
    // touched.
    EXPECT_EQ(b.userInfo(p2)["coin"], 90);

    // A draw returns each stake where it came from.
    ASSERT_EQ(b.internal("game/start",
                         {{"game_id", "G-3"}, {"room_id", "r3"}, {"stake", 60}, {"players", {p1.id, p2.id}}})["status"],
              "OK");
    ASSERT_EQ(b.internal("game/finish", {{"game_id", "G-3"}, {"result", "draw"}})["status"], "OK");
    EXPECT_EQ(b.userInfo(p1)["coin"], 70);
    EXPECT_EQ(b.userInfo(p2)["coin"], 90);
    EXPECT_EQ(b.userInfo(p2)["deposit_coin"], 50);

    auto games = b.action("GAME_HISTORY", {{"user_id", uid(p1)}}, p1.token);
    ASSERT_EQ(games["status"], "OK");
    ASSERT_GE(games["data"].size(), 2u);
    const json& g = games["data"][1]; // newest first: G-3, then G-1
    EXPECT_EQ(g["room_id"], "room 1");
    EXPECT_EQ(g["winner_player"], std::to_string(p2.id));
    EXPECT_EQ(g["winning_amount"], "90");
    EXPECT_EQ(g["join_fee"], "50");
    EXPECT_FALSE(g["date"].get<std::string>().empty());
    // The player member is JSON text inside the JSON answer, so it needs a second parse. Its
    // entries keep the order in which the players were given at the start.
    json players = json::parse(g["player"].get<std::string>());
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0]["PLAYER"], std::to_string(p1.id));
    EXPECT_EQ(players[0]["NAME"], "Asha");
    EXPECT_EQ(players[1]["NAME"], "Rook");
    EXPECT_EQ(games["data"][0]["room_id"], "r3");

    auto who = b.internal("token", {{"token", p1.token}});
    EXPECT_EQ(who["status"], "OK");
    // The internal interface gives the id as a number, unlike the history above, where ids and
    // amounts are text.
    EXPECT_EQ(who["data"]["id"], p1.id);
    EXPECT_EQ(who["data"]["name"], "Asha");
    EXPECT_EQ(b.internal("token", {{"token", "nope"}})["status"], "NOT_VALID");
    // The token is valid and the secret is not, so the call is refused at the HTTP level with 401.
    // That differs from an unknown token sent with the right secret, which gets NOT_VALID.
    EXPECT_EQ(b.internal("token", {{"token", p1.token}}, "wrong secret")["http_status"], 401);
    // The remaining refusals are a result for a game that was never started, a game id with a
    // space and an exclamation mark, and the same player named twice.
    EXPECT_EQ(b.internal("game/finish", {{"game_id", "G-9"}, {"result", "win"}, {"winner", p1.id}})["status"],
              "NOT_OK");
    EXPECT_EQ(b.internal("game/start", {{"game_id", "bad id!"}, {"stake", 1}, {"players", {p1.id, p2.id}}})["status"],
              "NOT_OK");
    EXPECT_EQ(b.internal("game/start", {{"game_id", "G-4"}, {"stake", 1}, {"players", {p1.id, p1.id}}})["status"],
              "NOT_OK");
    EXPECT_EQ(b.command({"ledger", "--data", b.dataDir().string()}), 0);
}

TEST_F(Backend, ConfigurationChangesWithoutRestart) {
    auto a = b.registerUser("9000000090");
    std::string dir = b.dataDir().string();
    std::string out;
    ASSERT_EQ(b.command({"config", "--data", dir, "get", "game_constrains.game_running"}, &out), 0);
    EXPECT_EQ(out, "1\n");
    // The command receives text, but the stored value keeps the type of the member: this 0 arrives
    // in the answer as a number, while 1.5 for app_version and 1 for ON arrive as text. A value
    // that does not fit, such as words for PORT, makes the command fail.
    ASSERT_EQ(b.command({"config", "--data", dir, "set", "game_constrains.game_running", "0"}), 0);
    ASSERT_EQ(b.command({"config", "--data", dir, "set", "game_constrains.app_version", "1.5"}), 0);
    ASSERT_EQ(b.command({"config", "--data", dir, "set", "NOTICE_TEXT", "Maintenance at 10"}), 0);
    // A number in the dotted path addresses an element of an array, here the fourth one. The size
    // check at the end shows that it was changed in place and not appended.
    ASSERT_EQ(b.command({"config", "--data", dir, "set", "Game_Price.ONLINE.3.ON", "1"}), 0);
    EXPECT_NE(b.command({"config", "--data", dir, "set", "PORT", "not a number"}, &out), 0);
    EXPECT_NE(b.command({"config", "--data", dir, "get", "no.such.key"}), 0);
    ASSERT_EQ(b.command({"config", "--data", dir, "get", "password_hash.opslimit"}, &out), 0);
    EXPECT_EQ(out, "1\n"); // the --config file of the running service is part of what get shows
    json d;
    // Asks up to 100 times with 20 ms between the calls, so a slow machine gets about two seconds
    // before the test gives up. The last answer stays in d, and the checks after the loop decide
    // on it either way.
    for (int i = 0; i < 100; ++i) { // the service looks at the file at most every 50 ms
        d = b.action("USER_INFO", {{"token", a.token}}, a.token)["data"];
        if (d["game_constrains"]["game_running"] == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(d["game_constrains"]["game_running"], 0);
    EXPECT_EQ(d["game_constrains"]["app_version"], "1.5"); // stays text
    EXPECT_EQ(d["NOTICE_TEXT"], "Maintenance at 10");
    EXPECT_EQ(d["Game_Price"]["ONLINE"][3]["ON"], "1");
    EXPECT_EQ(d["Game_Price"]["ONLINE"].size(), 4u);
}

TEST_F(Backend, HostileInputsAreAnsweredCleanly) {
    auto a = b.registerUser("9000000100");
    // Appended by hand, because these bodies are posted as written and do not go through the
    // action helper. Without the key they would be refused for that reason and not for the one
    // each case is about.
    const std::string k = "&key=" + talvine::test::kApiKey;
    const std::string longText(100000, 'A');
    // A case that gives no third value expects NOT_OK. The first member is printed when a check
    // fails, to tell which body caused it.
    struct Case {
        const char* what;
        std::string body;
        const char* expected = "NOT_OK";
    };
    // In the case with the repeated user id the first value is the caller's own id and the token
    // is valid, so the reward would be granted if the first value were simply taken. The bodies
    // without a key or with a wrong one are built without the common suffix.
    const std::vector<Case> cases = {
        {"SQL in the number", "TAG=LOGIN&mobile=%27+OR+%271%27%3D%271&password=%27+OR+1%3D1+--" + k},
        {"SQL in USER_EXIST", "TAG=USER_EXIST&mobile=1%27%3B+DROP+TABLE+users%3B+--" + k},
        {"SQL in the token", "TAG=USER_INFO&token=%27+OR+1%3D1+--" + k, "NOT_VALID"},
        {"SQL in ADD_ACTION", "TAG=ADD_ACTION&user_id=x%27%29%3B+DELETE+FROM+users%3B+--&action=%22%3B" + k, "OK"},
        {"very long field", "TAG=LOGIN&mobile=" + std::string(5000, '9') + "&password=x" + k},
        {"invalid escape", "TAG=LOGIN&mobile=%G1&password=x" + k},
        {"truncated escape", "TAG=LOGIN&mobile=12%4" + k},
        {"invalid UTF-8", "TAG=ADD_ACTION&user_id=%C3%28&action=x" + k},
        {"overlong UTF-8", "TAG=ADD_ACTION&user_id=%C0%AF&action=x" + k},
        {"NUL byte", "TAG=ADD_ACTION&user_id=a%00b&action=x" + k},
        {"duplicated TAG", "TAG=LOGIN&TAG=USER_INFO&mobile=1&password=x" + k},
        {"duplicated user id",
         "TAG=VIDEO_REWARD&user_id=" + std::to_string(a.id) + "&user_id=999&token=" + a.token + k},
        {"missing TAG", "mobile=1" + k},
        {"empty TAG", "TAG=&mobile=1" + k},
        {"unknown TAG", "TAG=DROP_TABLES" + k},
        {"no key", "TAG=USER_EXIST&mobile=9000000100"},
        {"wrong key", "TAG=USER_EXIST&mobile=9000000100&key=" + std::string(49, 'a')},
        {"empty body", ""},
        {"only separators", "&&&==&"},
        {"JSON body", "{\"TAG\":\"LOGIN\"}"},
        {"registration record with SQL",
         "TAG=OTP&mobile=9000000101&type=SIGN_UP&data=%7B%22name%22%3A%22x%27%29%3B--%22%7D" + k},
        {"huge amount", "TAG=ACCOUNT&transfer_type=1&user_id=" + std::to_string(a.id) +
                            "&mobile=9000000100&amount=99999999999999999999&token=" + a.token + k},
        {"negative coin",
         "TAG=MAKE_PAYMENT_REQUEST&user_id=" + std::to_string(a.id) + "&coin=-100&token=" + a.token + k},
    };
    for (const auto& c : cases) {
        auto r = b.post(c.body);
        // A refused action is still HTTP status 200, and the outcome is in the status member of
        // the body. Other HTTP codes are left for requests that never reach an action, such as the
        // oversized one below.
        EXPECT_EQ(r.status, 200) << c.what;
        // With exceptions switched off, text that is not JSON gives a discarded value, which is
        // not an object. The fatal check then reports the case by name instead of the test ending
        // in an exception.
        json j = json::parse(r.body, nullptr, false);
        ASSERT_TRUE(j.is_object()) << c.what;
        EXPECT_EQ(j["status"], c.expected) << c.what << ": " << r.body;
        if (std::string(c.expected) != "OK") {
            EXPECT_TRUE(j["message"].is_string() && !j["message"].get<std::string>().empty()) << c.what;
        }
    }
    // 100000 characters are too much for the whole body and give 413. The field of 5000 digits
    // above is still read and refused as an ordinary action.
    auto big = b.post("TAG=ADD_ACTION&user_id=x&action=" + longText + k);
    EXPECT_EQ(big.status, 413);
    EXPECT_EQ(
        b.action("ADD_ACTION", {{"user_id", "device-1"}, {"action", "O'Brien \"; DROP TABLE users; --"}})["status"],
        "OK");
    // Everything is still there and the service still answers.
    EXPECT_EQ(b.userInfo(a)["id"], a.id);
    EXPECT_EQ(b.action("USER_EXIST", {{"mobile", "9000000100"}})["status"], "OK");
}

TEST_F(Backend, HttpLevelRefusals) {
    // The action address exists but does not accept GET, hence 405. An address that does not exist
    // gives 404 for GET and POST alike.
    EXPECT_EQ(b.get("/public/V0.5/").status, 405);
    EXPECT_EQ(b.get("/nowhere").status, 404);
    EXPECT_EQ(b.post("TAG=USER_EXIST", "/public/V0.5/other.php").status, 404);
    // This client sends the given bytes unchanged, which is needed for requests that no proper
    // HTTP client would build.
    talvine::server::LoopbackClient raw("127.0.0.1", b.port());
    EXPECT_EQ(raw.raw("THIS IS NOT HTTP\r\n\r\n").status, 400);
    // The announced length alone leads to the refusal. No body follows, so a server that waited
    // for it first would not answer here.
    EXPECT_EQ(raw.raw("POST /public/V0.5/ HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999\r\n\r\n").status, 413);
    // A client that asks before sending its body is told to go on straight away.
    EXPECT_EQ(
        raw.raw("POST /public/V0.5/ HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\nExpect: 100-continue\r\n\r\n").status,
        100);
    // An ordinary form post must still work after the malformed requests. The plus sign is the
    // form encoding of a space.
    auto form = b.post("TAG=ADD_ACTION&user_id=d&action=Open+App&key=" + talvine::test::kApiKey);
    EXPECT_EQ(form.status, 200);
    EXPECT_EQ(json::parse(form.body)["status"], "OK");
}

TEST_F(Backend, AdvertPicturesComeFromTheMediaFolderByPlainNameOnly) {
    EXPECT_EQ(b.get("/public/V0.5/media/advert-1.png").status, 404) << "no folder configured";
    const std::string dir = std::string(TALVINE_SOURCE_DIR) + "/assets/images";
    ASSERT_EQ(b.command({"config", "--data", b.dataDir().string(), "set", "media.dir", dir}), 0);
    talvine::server::ClientResponse picture;
    // The folder was set while the service runs, so the picture may take a moment to appear. The
    // loop ends at the first 200 or after 100 tries of 20 ms.
    for (int i = 0; i < 100 && picture.status != 200; ++i) {
        picture = b.get("/public/V0.5/media/advert-1.png");
        if (picture.status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(picture.status, 200);
    EXPECT_EQ(picture.header("Content-Type"), "image/png");
    // A PNG file starts with the byte 0x89 followed by the letters PNG, so the comparison skips
    // the first byte.
    EXPECT_EQ(picture.body.substr(1, 3), "PNG");
    // Covers a way out of the folder written plainly and percent-encoded, a name with leading
    // dots, another file type, a subfolder, a missing file and an empty name. All get the same
    // 404, so the answer does not tell whether such a file exists.
    for (const char* hostile :
         {"/public/V0.5/media/../images/advert-1.png", "/public/V0.5/media/%2e%2e%2fREAME.md",
          "/public/V0.5/media/..png", "/public/V0.5/media/advert-1.txt", "/public/V0.5/media/sub/advert-1.png",
          "/public/V0.5/media/missing.png", "/public/V0.5/media/"})
        EXPECT_EQ(b.get(hostile).status, 404) << hostile;
}

TEST_F(Backend, StopsCleanlyOnSigterm) {
    b.stop(SIGTERM);
    int st = b.waitExit();
    // Must hold before the exit code is read, because WEXITSTATUS means something only for a
    // process that ended by itself. A process killed by the signal would fail here.
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_NE(b.log().find("stopped"), std::string::npos);
    b.start(); // the same data folder opens again
    // This number was never registered in this test, so NOT_OK is the proper answer and shows that
    // the restarted service handles actions.
    EXPECT_EQ(b.action("USER_EXIST", {{"mobile", "9000000001"}})["status"], "NOT_OK");
}

} // namespace

namespace {

TEST(PaymentGateway, SignedCallbacksCompleteAnOrderOnce) {
    namespace fs = std::filesystem;
    namespace crypto = talvine::server::crypto;
    // The test process computes random names and signatures itself, so it prepares the crypto
    // functions for its own use before the first call.
    crypto::init();
    fs::path secretFile = fs::temp_directory_path() / ("talvine-gateway-" + crypto::randomHex(6));
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the service starts. The line end is not part of the secret: the signatures below are
    // computed without it and have to match.
    std::ofstream(secretFile) << "gateway-secret\n";
    BackendProcess b(json{{"payment",
                           {{"provider", "gateway"},
                            {"gateway_url", "https://pay.example/checkout"},
                            {"gateway_secret_file", secretFile.string()},
                            {"public_base_url", "https://game.example/public/V0.5/"}}}});
    auto a = b.registerUser("9000000110");
    auto order = b.action("MAKE_PAYMENT_REQUEST", {{"user_id", std::to_string(a.id)}, {"coin", "120"}}, a.token);
    std::string id = order["data"]["order_id"];

    auto page = b.get("/public/V0.5/app_payment.php?order_id=" + id);
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("action=\"https://pay.example/checkout\""), std::string::npos);
    // The form sent to the gateway is signed over the order id and the amount, joined by a bar.
    // For this order the signed text is the id followed by "|120".
    EXPECT_NE(page.body.find(crypto::hmacSha256Hex("gateway-secret", id + "|120")), std::string::npos);
    EXPECT_NE(page.body.find("https://game.example/public/V0.5/payment_callback.php"), std::string::npos);
    // With a gateway configured, the pay action of the local page is closed. Otherwise the user
    // could mark an order as paid without paying.
    EXPECT_EQ(b.post("order_id=" + id + "&action=pay", "/public/V0.5/app_payment.php").status, 403);

    // Plays the gateway's part. The signature covers order id, status, transaction id and amount
    // in this order, separated by bars, and the last parameter allows signing with another key.
    auto callback = [&](const std::string& orderId, const std::string& status, const std::string& amount,
                        const std::string& key = "gateway-secret") {
        std::string sig = crypto::hmacSha256Hex(key, orderId + "|" + status + "|T-77|" + amount);
        return b.post("order_id=" + orderId + "&status=" + status + "&txn_id=T-77&amount=" + amount +
                          "&signature=" + sig,
                      "/public/V0.5/payment_callback.php");
    };
    EXPECT_EQ(callback(id, "success", "120", "forged").status, 403);
    // The signature is right but the amount is not that of the order, 999 instead of 120. A valid
    // signature alone is not enough, and the balance must still be 0 after both refusals.
    EXPECT_EQ(callback(id, "success", "999").status, 400);
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 0);
    // Gateways commonly repeat a callback until it is confirmed, so each repetition has to answer
    // 200 with the paid state while the balance rises by 120 once, not to 360.
    for (int i = 0; i < 3; ++i) {
        auto r = callback(id, "success", "120");
        EXPECT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(json::parse(r.body)["data"]["state"], "paid");
    }
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 120);
    auto other = b.action("MAKE_PAYMENT_REQUEST", {{"user_id", std::to_string(a.id)}, {"coin", "50"}}, a.token);
    std::string id2 = other["data"]["order_id"];
    EXPECT_EQ(json::parse(callback(id2, "failed", "50").body)["data"]["state"], "cancelled");
    // A success that arrives after a failure does not reopen the order. The answer names the state
    // that was kept, and the balance stays at 120.
    EXPECT_EQ(json::parse(callback(id2, "success", "50").body)["data"]["state"], "cancelled");
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 120);
    fs::remove(secretFile);
}

} // namespace

#include "backend/HttpServer.h"
#include "backend/Sms.h"

namespace {

TEST(TextMessageGateway, CodesGoThroughTheConfiguredUrlInsteadOfTheOutbox) {
    // A stand-in gateway on loopback that records what it was asked to send.
    std::mutex m;
    std::vector<std::string> targets;
    // Port 0 lets the system choose a free port, which is read back for the URL below. The handler
    // runs on the server's side while the test thread goes on, so the list is filled under the
    // mutex.
    talvine::backend::HttpServer gateway("127.0.0.1", 0, 4096, [&](const talvine::backend::HttpRequest& r) {
        std::lock_guard l(m);
        targets.push_back(r.target);
        return talvine::backend::HttpReply{200, "text/plain", "queued", {}};
    });
    // run occupies its thread until stop is called, so it gets one of its own. Below, stop has to
    // come before join, or join would wait for ever.
    std::thread runner([&] { gateway.run(1, false); });
    std::string url = "http://127.0.0.1:" + std::to_string(gateway.port()) + "/send?to={to}&msg={text}";
    {
        // The inner block ends the service before the gateway is stopped, so no message can be on
        // its way to a closed port.
        BackendProcess b(json{{"sms", {{"gateway_url_template", url}}}});
        auto otp = b.action("OTP", {{"mobile", "9000000120"},
                                    {"type", "SIGN_UP"},
                                    {"description", ""},
                                    {"paytm", ""},
                                    {"data", talvine::test::registrationRecord("G", "9000000120", "pw", "")}});
        EXPECT_EQ(otp["status"], "OK") << otp.dump();
        EXPECT_EQ(b.lastCode("9000000120"), ""); // nothing in the outbox
        // The service is stopped before its log is searched, so that nothing can be written after
        // the check.
        b.stop();
        EXPECT_EQ(b.log().find("is your Talvine verification code"), std::string::npos); // the code is not logged
    }
    gateway.stop();
    runner.join();
    // Read without the lock, which is fine because the gateway thread has been joined. One entry
    // means that one request for a code sent exactly one message.
    ASSERT_EQ(targets.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix.
    EXPECT_EQ(targets[0].rfind("/send?to=9000000120&msg=", 0), 0u) << targets[0];
    EXPECT_NE(targets[0].find("+is+your+Talvine+verification+code"), std::string::npos) << targets[0];

    talvine::backend::TextMessage msg{"99 & 1", "a=b c", "SIGN_UP", "123456"};
    // Both places of {to} are filled in, and the values are encoded for a query: a space becomes a
    // plus sign, & becomes %26 and = becomes %3D. Without that, the & in the number would start a
    // new parameter. The template's own separators stay as they are.
    EXPECT_EQ(talvine::backend::HttpGatewaySmsSender::expand("https://x/?n={to}&t={text}&again={to}", msg),
              "https://x/?n=99+%26+1&t=a%3Db+c&again=99+%26+1");
    // A gateway that cannot be reached is a failed send, which the app is told about.
    EXPECT_FALSE(talvine::backend::HttpGatewaySmsSender("http://127.0.0.1:1/send?to={to}").send(msg));
}

} // namespace
