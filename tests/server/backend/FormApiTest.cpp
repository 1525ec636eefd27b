// The account actions of the form API over real HTTP against the real program and a real SQLite file.
#include "backend/FormApi.h"

#include <fstream>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "BackendFixture.h"
#include "BackendProcess.h"
#include "Eventually.h"
#include "backend/HttpServer.h"
#include "backend/Sms.h"
#include "protocol/Actions.h"

using nlohmann::json;
using talvine::test::BackendProcess;
using talvine::test::uid;
using Account = BackendProcess::Account;

namespace {

using FormApi = talvine::test::WithBackend;

// The settings in the answer are checked by JSON type, as their values can be configured, and the
// user's own members mostly by value.
TEST_F(FormApi, RegistrationFromNumberCheckToRefreshDeliversEveryMember) {
    auto a = b.registerUser("9000000001", "my pass word", "Asha");
    ASSERT_GT(a.id, 0);
    EXPECT_EQ(a.token.size(), 64u);
    auto exists = b.action("USER_EXIST", {{"mobile", "9000000001"}});
    EXPECT_EQ(exists["status"], "OK");
    EXPECT_FALSE(exists["message"].get<std::string>().empty());

    auto info = b.action("USER_INFO", {{"token", a.token}}, a.token);
    ASSERT_EQ(info["status"], "OK");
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
    // The price and the ON switch of an entry are text, while flags such as NOTICE are integers,
    // so the two kinds must not be mixed up.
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
    ASSERT_TRUE(d["user"].is_array());
    const json& u = d["user"][0];
    EXPECT_EQ(u["id"], a.id);
    EXPECT_EQ(u["token"], a.token); // the app stores it again; a missing token would log it out
    EXPECT_EQ(u["name"], "Asha");
    EXPECT_EQ(u["image"], "Avatar (6)");
    EXPECT_EQ(u["mobile"], "9000000001");
    EXPECT_EQ(u["coin"], 0);
    EXPECT_EQ(u["deposit_coin"], 0);
    EXPECT_EQ(u["r_code"].get<std::string>().size(), 8u);
    EXPECT_TRUE(u["email"].is_string());

    // Secrets stay out of the log.
    std::string log = b.log();
    // lastCode gives the sign-up code sent to this number, so the four secrets are the token, the
    // password, the code and the API key.
    for (const std::string& secret :
         {a.token, std::string("my pass word"), b.lastCode("9000000001"), talvine::test::kApiKey})
        EXPECT_EQ(log.find(secret), std::string::npos);
}

TEST_F(FormApi, ReferralCodeLinksTheInviter) {
    auto parent = b.registerUser("9000000002");
    std::string code = b.userInfo(parent)["r_code"];
    auto child = b.registerUser("9000000003", "pw", "Kid", code);
    auto orphan = b.registerUser("9000000004", "pw", "Solo", "NOSUCHCODE");
    ASSERT_GT(orphan.id, 0); // an unknown code does not block the registration
    // A user without an inviter may have NULL in parent_id; COALESCE turns it into 0 so that the
    // value can be compared as text.
    const char* parentOf = "SELECT COALESCE(parent_id, 0) FROM users WHERE id = $1";
    EXPECT_EQ(b.db().value(parentOf, {uid(child)}), uid(parent));
    EXPECT_EQ(b.db().value(parentOf, {uid(orphan)}), "0");
}

TEST_F(FormApi, OneTimePasswordRefusals) {
    const std::string m = "9000000010";
    auto request = [&](const std::string& record) {
        // The mobile field stays the same while the record varies, so the first call below differs
        // from a good one just in the number inside its record.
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
    // The answer's data holds the record's id, which VERIFY_OTP needs together with the digits.
    std::string record = otp["data"][0];
    std::string code = b.lastCode(m);
    ASSERT_EQ(code.size(), 6u);
    // The wrong code has to differ from the real one: if that happens to be 000000, 111111 is sent
    // instead.
    std::string wrong = code == "000000" ? "111111" : "000000";
    for (int i = 0; i < 5; ++i) {
        auto r = b.action("VERIFY_OTP", {{"record", record}, {"otp", wrong}});
        EXPECT_EQ(r["status"], "NOT_OK");
    }
    // Five wrong tries use the code up, even for the right digits.
    auto late = b.action("VERIFY_OTP", {{"record", record}, {"otp", code}});
    EXPECT_EQ(late["status"], "NOT_OK");
    // No account came out of the used-up code, so the number is still free for the requests below.
    EXPECT_EQ(b.action("USER_EXIST", {{"mobile", m}})["status"], "NOT_OK");
    EXPECT_EQ(b.action("VERIFY_OTP", {{"record", "no-such-record"}, {"otp", code}})["status"], "NOT_OK");
    EXPECT_EQ(b.action("VERIFY_OTP", {{"record", ""}, {"otp", code}})["status"], "NOT_OK");

    // Default limit: five codes per number per hour (one used above).
    int accepted = 1;
    // Of these six requests four pass, which with the one above makes five. The three refused for
    // this number at the start did not count, or fewer would pass.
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

TEST_F(FormApi, LoginRefusalsAndRateLimit) {
    auto a = b.registerUser("9000000020", "right");
    auto bad = b.action("LOGIN", {{"mobile", a.mobile}, {"password", "wrong"}});
    EXPECT_EQ(bad["status"], "NOT_OK");
    auto unknown = b.action("LOGIN", {{"mobile", "9000000029"}, {"password", "wrong"}});
    EXPECT_EQ(unknown["message"], bad["message"]); // no hint whether the number exists
    EXPECT_EQ(b.action("LOGIN", {{"mobile", ""}, {"password", ""}})["status"], "NOT_OK");
    // Four wrong tries go past the free failures, so the wait is in force before the right
    // password is sent.
    for (int i = 0; i < 4; ++i) b.action("LOGIN", {{"mobile", a.mobile}, {"password", "wrong"}}, "", "device-1");
    // The guesser's device waits now, even with the right password.
    auto blocked = b.action("LOGIN", {{"mobile", a.mobile}, {"password", "right"}}, "", "device-1");
    EXPECT_EQ(blocked["status"], "NOT_OK");
    // The message ends in the time left, which varies, so the fixed beginning is what is looked
    // for.
    EXPECT_NE(blocked["message"].get<std::string>().find("Too many failed logins. Please try again in "),
              std::string::npos);
}

TEST_F(FormApi, APasswordChangeNeedsTheCurrentPasswordAndRevokesEveryTokenOfTheUser) {
    auto a = b.registerUser("9000000030", "old pass");
    // A second login gives the user a second token, on another device, to show that a change ends
    // more than the token it was sent with.
    auto second = b.action("LOGIN", {{"mobile", a.mobile}, {"password", "old pass"}}, "", "device-2");
    std::string otherToken = second["data"][0]["token"];
    auto change = [&](const std::string& mobile, const std::string& current, const std::string& password,
                      const std::string& device = "device-1") {
        // Every call carries the first token, so a refusal below comes from the fields and not
        // from the login.
        return b.action("NEW_PASSWORD", {{"mobile", mobile}, {"password", password}, {"old_password", current}},
                        a.token, device);
    };
    // Each row breaks one rule and is good in the others, so its message shows which check refused
    // it.
    struct Case {
        std::string mobile, current, password, message;
    } refused[] = {
        {a.mobile, "", "new pass", "Enter your current password."},
        {a.mobile, "old pass", "", "Enter your new password."},
        {a.mobile, "old pass", "five5", "The new password needs at least 6 characters."},
        {a.mobile, "old pass", "\u00e9\u00e9\u00e9\u00e9\u00e9", "The new password needs at least 6 characters."},
        {"9999999999", "old pass", "new pass", "The mobile number does not match your account."},
        {a.mobile, "not it", "new pass", "Your current password is not correct."},
    };
    // The fourth row has five letters of two bytes each: counted in bytes it would be 10 long and
    // pass, counted in characters it is 5 and must fail.
    for (const Case& c : refused) {
        auto r = change(c.mobile, c.current, c.password);
        EXPECT_EQ(r["status"], "NOT_OK") << c.message;
        EXPECT_EQ(r["message"], c.message);
    }
    // One wrong current password among the rows stays within the three free failures, so this
    // login does not have to wait.
    EXPECT_EQ(b.action("LOGIN", {{"mobile", a.mobile}, {"password", "old pass"}})["status"], "OK") << "unchanged";

    // Characters count, not bytes: six letters of two bytes each will do.
    auto changed = change(a.mobile, "old pass", "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9");
    ASSERT_EQ(changed["status"], "OK") << changed.dump();
    for (const auto& t : {a.token, otherToken}) {
        EXPECT_EQ(b.action("USER_INFO", {{"token", t}}, t)["status"], "NOT_VALID");
        EXPECT_EQ(b.action("VIDEO_REWARD", {{"user_id", uid(a)}}, t)["status"], "NOT_VALID");
    }
    EXPECT_EQ(b.action("LOGIN", {{"mobile", a.mobile}, {"password", "old pass"}})["status"], "NOT_OK");
    EXPECT_EQ(b.action("LOGIN", {{"mobile", a.mobile}, {"password", "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"}})["status"],
              "OK");
}

TEST_F(FormApi, GuessingTheCurrentPasswordMeetsTheLoginLimits) {
    auto a = b.registerUser("9000000031", "the right one");
    // The thief holds a valid token here, so what is left to guard the account is the current
    // password.
    auto login = b.action("LOGIN", {{"mobile", a.mobile}, {"password", "the right one"}}, "", "thief-phone");
    const std::string stolen = login["data"][0]["token"];
    // Guesses come with the stolen token and from the thief's device, since failures are counted
    // for the number and the device together.
    auto guess = [&](const std::string& current) {
        return b.action("NEW_PASSWORD", {{"mobile", a.mobile}, {"password", "taken over"}, {"old_password", current}},
                        stolen, "thief-phone");
    };
    // Three free failures (login.free_failures), then the device waits, even with the right password.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(guess("guess " + std::to_string(i))["status"], "NOT_OK");
    auto waiting = guess("the right one");
    EXPECT_EQ(waiting["status"], "NOT_OK");
    EXPECT_EQ(waiting["message"].get<std::string>().rfind("Too many wrong passwords. Please try again in ", 0), 0u)
        << waiting.dump();
    // The guesses counted as failed logins of the number from that device; the owner elsewhere is not held back.
    EXPECT_EQ(b.action("LOGIN", {{"mobile", a.mobile}, {"password", "the right one"}}, "", "thief-phone")["status"],
              "NOT_OK");
    // The same number and password pass from another device, which shows that the wait is not on
    // the number alone.
    EXPECT_EQ(b.action("LOGIN", {{"mobile", a.mobile}, {"password", "the right one"}}, "", "owner-phone")["status"],
              "OK");
}

TEST_F(FormApi, AGoogleAccountHasNoPasswordToChange) {
    // A token of an account without a number or password: made as a Google sign-in makes one.
    auto a = b.registerUser("9000000032", "pass word");
    // Changing the row directly leaves the token valid, so the request gets past the login check
    // to the one for a missing password.
    b.db().rows("UPDATE users SET mobile = NULL, password_hash = NULL WHERE id = $1", {uid(a)});
    auto r =
        b.action("NEW_PASSWORD", {{"mobile", ""}, {"password", "new pass"}, {"old_password", "pass word"}}, a.token);
    EXPECT_EQ(r["message"], "This account signs in with Google and has no password.");
}

// A forgotten password: a code to the number ("OTP" of type "RESET_PASSWORD"), checked by "VERIFY_OTP",
// then "RESET_PASSWORD" with the code and the new password.
struct PasswordReset : talvine::test::WithBackend {
    // The data field is empty because no registration record goes with a reset. The device can be
    // chosen so that a test can spread its requests over several.
    json askCode(const std::string& mobile, const std::string& device = "device-1") {
        return b.action(
            "OTP", {{"mobile", mobile}, {"type", "RESET_PASSWORD"}, {"description", ""}, {"paytm", ""}, {"data", ""}},
            "", device);
    }
    // The record and the code are what identify the user here; no token is passed.
    json reset(const std::string& record, const std::string& code, const std::string& password) {
        return b.action("RESET_PASSWORD", {{"record", record}, {"otp", code}, {"password", password}});
    }
    // A code of the same length that is sure to be wrong: 000000, or 111111 when the real one is
    // 000000.
    static std::string other(const std::string& code) { return code == "000000" ? "111111" : "000000"; }
};

TEST_F(PasswordReset, ACodeToTheNumberSetsANewPasswordAndEndsEveryLogin) {
    auto a = b.registerUser("9000000040", "forgotten");
    auto sent = askCode(a.mobile);
    ASSERT_EQ(sent["status"], "OK") << sent.dump();
    const std::string record = sent["data"][0];
    const std::string code = b.lastCode(a.mobile);
    ASSERT_EQ(code.size(), 6u);
    // The outbox has one JSON object to a line and the newest at its end, so the loop below keeps
    // the last.
    std::ifstream outbox(b.dataDir() / "sms-outbox.jsonl");
    std::string line, last;
    while (std::getline(outbox, line)) last = line;
    EXPECT_EQ(json::parse(last)["purpose"], "RESET_PASSWORD");
    EXPECT_NE(json::parse(last)["text"].get<std::string>().find("reset your password"), std::string::npos);

    // The code panel checks the code; it stays for the new password.
    EXPECT_EQ(b.action("VERIFY_OTP", {{"record", record}, {"otp", other(code)}})["status"], "NOT_OK");
    EXPECT_EQ(b.action("VERIFY_OTP", {{"record", record}, {"otp", code}})["status"], "OK");
    // A password refused as too short does not use the code up, as the success below with the same
    // code shows.
    EXPECT_EQ(reset(record, code, "short")["message"], "The new password needs at least 6 characters.");
    EXPECT_EQ(reset(record, other(code), "remembered")["message"], "That code is not right. Please try again.");
    auto done = reset(record, code, "remembered");
    ASSERT_EQ(done["status"], "OK") << done.dump();

    EXPECT_EQ(b.action("USER_INFO", {{"token", a.token}}, a.token)["status"], "NOT_VALID");
    EXPECT_EQ(b.action("LOGIN", {{"mobile", a.mobile}, {"password", "forgotten"}})["status"], "NOT_OK");
    EXPECT_EQ(b.action("LOGIN", {{"mobile", a.mobile}, {"password", "remembered"}})["status"], "OK");
    // Used up: the code sets no second password.
    EXPECT_EQ(reset(record, code, "once more")["status"], "NOT_OK");
    // Still the password of the first reset, so the refused one changed nothing.
    EXPECT_EQ(b.action("LOGIN", {{"mobile", a.mobile}, {"password", "remembered"}})["status"], "OK");
    for (const std::string& secret : {code, std::string("remembered"), std::string("forgotten")})
        EXPECT_EQ(b.log().find(secret), std::string::npos);
}

TEST_F(PasswordReset, ResetCodesKeepTheSignUpLimitsAndRevealNoMoreThanTheNumberCheck) {
    auto a = b.registerUser("9000000041", "forgotten");
    // An unknown number is told so, as the sign-up's number check ("USER_EXIST") tells anyone.
    auto unknown = askCode("9000000049");
    EXPECT_EQ(unknown["status"], "NOT_OK");
    EXPECT_EQ(unknown["message"], "No account uses this mobile number. Check the number, or create an account.");
    // An empty result means that no code went out for the unknown number.
    EXPECT_EQ(b.lastCode("9000000049"), "");
    EXPECT_EQ(b.action("USER_EXIST", {{"mobile", "9000000049"}})["status"], "NOT_OK");
    EXPECT_EQ(askCode("12345")["status"], "NOT_OK");

    // Five codes a number an hour, sign-up and reset codes together (one went with the registration).
    int accepted = 0;
    // Six different devices ask, so it is the number's limit that stops them: one code from the
    // registration and four here make five.
    for (int i = 0; i < 6; ++i)
        if (askCode(a.mobile, "device-" + std::to_string(i))["status"] == "OK") ++accepted;
    EXPECT_EQ(accepted, 4);
    EXPECT_EQ(askCode(a.mobile)["message"], "Too many codes were requested for this number. Please try again later.");

    // Five wrong tries use a code up, in either action.
    auto owner = b.registerUser("9000000042", "forgotten too");
    // A second number is needed, as the first has no codes left this hour.
    const std::string record = askCode(owner.mobile)["data"][0];
    const std::string code = b.lastCode(owner.mobile);
    // Three tries in one action and two in the other reach five together, so both add to the same
    // count.
    for (int i = 0; i < 3; ++i) b.action("VERIFY_OTP", {{"record", record}, {"otp", other(code)}});
    for (int i = 0; i < 2; ++i) reset(record, other(code), "new password");
    EXPECT_EQ(reset(record, code, "new password")["status"], "NOT_OK");
    EXPECT_EQ(b.action("LOGIN", {{"mobile", owner.mobile}, {"password", "forgotten too"}})["status"], "OK");
}

TEST_F(PasswordReset, ASignUpCodeSetsNoPassword) {
    auto a = b.registerUser("9000000043", "mine");
    // Someone else's sign-up code for a new number: known to its asker, but no reset code.
    auto otp = b.action("OTP", {{"mobile", "9000000044"},
                                {"type", "SIGN_UP"},
                                {"description", ""},
                                {"paytm", ""},
                                {"data", talvine::test::registrationRecord("B", "9000000044", "pw", "")}});
    // This record is real and its code is right, so what makes the reset refuse it is its type.
    const std::string record = otp["data"][0];
    EXPECT_EQ(reset(record, b.lastCode("9000000044"), "new password")["message"],
              "This code is not known. Please request a new one.");
    EXPECT_EQ(b.action("VERIFY_OTP", {{"record", record}, {"otp", b.lastCode("9000000044")}})["status"], "OK")
        << "and the sign-up code still works";
    // A missing record has its own message, apart from the one for a record that is not known.
    EXPECT_EQ(reset("", "123456", "new password")["message"], "Request a code first.");
}

TEST_F(PasswordReset, AResetForgetsTheOwnersFailedLoginsFromThatPhone) {
    auto a = b.registerUser("9000000045", "forgotten");
    for (int i = 0; i < 4; ++i) b.action("LOGIN", {{"mobile", a.mobile}, {"password", "was it this"}});
    // Without this the last check would prove little: it shows that the right password is refused
    // before the reset.
    ASSERT_EQ(b.action("LOGIN", {{"mobile", a.mobile}, {"password", "forgotten"}})["status"], "NOT_OK") << "waiting";
    const std::string record = askCode(a.mobile)["data"][0];
    ASSERT_EQ(reset(record, b.lastCode(a.mobile), "remembered")["status"], "OK");
    // Same device as the failures, and no waiting: the reset cleared them.
    EXPECT_EQ(b.action("LOGIN", {{"mobile", a.mobile}, {"password", "remembered"}})["status"], "OK");
}

TEST_F(FormApi, EveryLoggedInActionAnswersNotValidForAnUnknownToken) {
    // The fields are filled in so that the token is the thing at fault; a missing field could
    // bring another answer first.
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> actions = {
        {"USER_INFO", {{"token", "bogus"}}},
        {"NEW_PASSWORD", {{"mobile", "9000000000"}, {"password", "new pass"}, {"old_password", "old pass"}}},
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
        // USER_INFO carries the token as a form field besides the one passed to action, so both
        // have to be empty.
        if (tag == "USER_INFO") noToken = {{"token", ""}};
        EXPECT_EQ(b.action(tag, noToken, "")["status"], "NOT_VALID") << tag;
    }
}

TEST_F(FormApi, ConfigurationChangesWithoutRestart) {
    auto a = b.registerUser("9000000090");
    std::string dir = b.dataDir().string();
    std::string out;
    ASSERT_EQ(b.command({"config", "--data", dir, "get", "game_constrains.game_running"}, &out), 0);
    EXPECT_EQ(out, "1\n");
    ASSERT_EQ(b.command({"config", "--data", dir, "set", "game_constrains.game_running", "0"}), 0);
    ASSERT_EQ(b.command({"config", "--data", dir, "set", "game_constrains.app_version", "1.5"}), 0);
    ASSERT_EQ(b.command({"config", "--data", dir, "set", "NOTICE_TEXT", "Maintenance at 10"}), 0);
    ASSERT_EQ(b.command({"config", "--data", dir, "set", "wallet.commission_percent", "15"}), 0);
    // The number in the path is an index: 3 is the fourth entry of the array.
    ASSERT_EQ(b.command({"config", "--data", dir, "set", "Game_Price.ONLINE.3.ON", "1"}), 0);
    // PORT is a number, so text is refused; an unknown key fails too, both with a non-zero exit
    // code.
    EXPECT_NE(b.command({"config", "--data", dir, "set", "PORT", "not a number"}, &out), 0);
    EXPECT_NE(b.command({"config", "--data", dir, "get", "no.such.key"}), 0);
    ASSERT_EQ(b.command({"config", "--data", dir, "get", "password_hash.opslimit"}, &out), 0);
    EXPECT_EQ(out, "2\n"); // the --config file of the running service is part of what get shows
    json d;
    // The service looks at the file at most every 50 ms (on PostgreSQL: at the database's copy every second);
    // waits for the last change.
    talvine::test::eventually([&] {
        // The change looked for is the last one set, so once it shows, the ones before it have
        // arrived as well.
        d = b.action("USER_INFO", {{"token", a.token}}, a.token)["data"];
        return d["Game_Price"]["ONLINE"][3]["ON"] == "1";
    });
    // A value set takes the type of its setting: "0" arrives as a number here, while "1.5" for the
    // version stays text.
    EXPECT_EQ(d["game_constrains"]["game_running"], 0);
    EXPECT_EQ(d["game_constrains"]["app_version"], "1.5"); // stays text
    EXPECT_EQ(d["NOTICE_TEXT"], "Maintenance at 10");
    EXPECT_EQ(d["Game_Price"]["ONLINE"][3]["ON"], "1");
    // Setting one member of one entry keeps the rest of the array, not just the part written.
    EXPECT_EQ(d["Game_Price"]["ONLINE"].size(), 4u);
    EXPECT_EQ(d["COMMISSION_PERCENT"], 15) << "the app tells a winner's share with the house's setting";
}

// protocol/Actions.h lists the tags the app sends (action::All): each has its row in the route table,
// so none is answered as unknown.
TEST_F(FormApi, EveryActionTagTheAppSendsHasARoute) {
    for (std::string_view tag : talvine::protocol::action::All) {
        // No fields are sent, and a refusal is fine: what counts is that its message is not the
        // one for a tag without a route.
        auto r = b.action(std::string(tag), {});
        EXPECT_NE(r["message"], "Unknown TAG.") << tag;
    }
    // Ties the loop to the real text: if the message were worded anew, the loop would pass even
    // for a missing route, but this line would fail.
    EXPECT_EQ(b.action("NO_SUCH_ACTION", {})["message"], "Unknown TAG.");
}

TEST_F(FormApi, HostileInputsAreAnsweredCleanly) {
    auto a = b.registerUser("9000000100");
    // Bodies are posted as written, because action takes names and values, which leaves no room
    // for a broken escape. The key is added by hand, so a row can also leave it out.
    const std::string k = "&key=" + talvine::test::kApiKey;
    const std::string longText(100000, 'A');
    struct Case {
        const char* what;
        std::string body;
        const char* expected = "NOT_OK";
    };
    // %27 decodes to a single quote and %3B to a semicolon, so the SQL reaches the service as real
    // text. %C0%AF is an overlong form of the slash, which is not valid UTF-8. The amount of
    // twenty nines is too large for a 64-bit integer, and a repeated field is expected to be
    // refused, not resolved to one of its values.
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
        // Refusals come with HTTP status 200 too; the outcome is in the JSON.
        auto r = b.post(c.body);
        EXPECT_EQ(r.status, 200) << c.what;
        // With exceptions off, a body that is not JSON gives a discarded value, which is no object
        // and fails the check below instead of throwing.
        json j = json::parse(r.body, nullptr, false);
        ASSERT_TRUE(j.is_object()) << c.what;
        EXPECT_EQ(j["status"], c.expected) << c.what << ": " << r.body;
        if (std::string(c.expected) != "OK") {
            EXPECT_TRUE(j["message"].is_string() && !j["message"].get<std::string>().empty()) << c.what;
        }
    }
    // 100000 characters exceed the largest body taken, and this is the one case here answered at
    // the HTTP level.
    auto big = b.post("TAG=ADD_ACTION&user_id=x&action=" + longText + k);
    EXPECT_EQ(big.status, 413);
    EXPECT_EQ(
        b.action("ADD_ACTION", {{"user_id", "device-1"}, {"action", "O'Brien \"; DROP TABLE users; --"}})["status"],
        "OK");
    // Everything is still there and the service still answers.
    EXPECT_EQ(b.userInfo(a)["id"], a.id);
    // The lookup reads the users table, which the DROP and DELETE texts above aimed at.
    EXPECT_EQ(b.action("USER_EXIST", {{"mobile", "9000000100"}})["status"], "OK");
}

TEST(TextMessageGateway, CodesGoThroughTheConfiguredUrlInsteadOfTheOutbox) {
    // A stand-in gateway on loopback that records what it was asked to send.
    std::mutex m;
    std::vector<std::string> targets;
    // Port 0 takes a free port, which port() gives for the URL below.
    talvine::backend::HttpServer gateway(
        "127.0.0.1", 0, 4096, [&](const talvine::backend::HttpRequest& r, talvine::backend::Respond respond) {
            std::lock_guard l(m);
            targets.push_back(r.target);
            respond(talvine::backend::HttpReply{200, "text/plain", "queued", {}});
        });
    // run does not return until stop is called, so it needs its own thread.
    std::thread runner([&] { gateway.run(1, false); });
    std::string url = "http://127.0.0.1:" + std::to_string(gateway.port()) + "/send?to={to}&msg={text}";
    {
        // The block ends the service before the gateway stops, so a send cannot meet a closed
        // gateway.
        BackendProcess b(json{{"sms", {{"gateway_url_template", url}}}});
        auto otp = b.action("OTP", {{"mobile", "9000000120"},
                                    {"type", "SIGN_UP"},
                                    {"description", ""},
                                    {"paytm", ""},
                                    {"data", talvine::test::registrationRecord("G", "9000000120", "pw", "")}});
        EXPECT_EQ(otp["status"], "OK") << otp.dump();
        EXPECT_EQ(b.lastCode("9000000120"), ""); // nothing in the outbox
        b.stop();
        EXPECT_EQ(b.log().find("is your Talvine verification code"), std::string::npos); // the code is not logged
    }
    // stop must come before join, or join would wait for ever; after join the list can be read
    // without the lock.
    gateway.stop();
    runner.join();
    ASSERT_EQ(targets.size(), 1u);
    // The text holds a code that differs from run to run, so the fixed parts around it are
    // compared.
    EXPECT_EQ(targets[0].rfind("/send?to=9000000120&msg=", 0), 0u) << targets[0];
    EXPECT_NE(targets[0].find("+is+your+Talvine+verification+code"), std::string::npos) << targets[0];

    talvine::backend::TextMessage msg{"99 & 1", "a=b c", "SIGN_UP", "123456"};
    // Values are form-encoded, so a & or = in them cannot start a new parameter: "99 & 1" becomes
    // 99+%26+1. A placeholder used twice is filled in twice.
    EXPECT_EQ(talvine::backend::HttpGatewaySmsSender::expand("https://x/?n={to}&t={text}&again={to}", msg),
              "https://x/?n=99+%26+1&t=a%3Db+c&again=99+%26+1");
    // A gateway that cannot be reached is a failed send, which the app is told about.
    EXPECT_FALSE(talvine::backend::HttpGatewaySmsSender("http://127.0.0.1:1/send?to={to}").send(msg));
}

} // namespace

namespace {

// USER_INFO writes the user without a JSON tree: the same object as the tree's, whatever the texts hold.
TEST(UserJsonText, IsTheTreesTextForPlainQuotedControlAndNonAsciiTexts) {
    // The control character \x01 has to be written as an escape, while nlohmann leaves \x7f and
    // the non-ASCII letters as they are.
    const std::vector<std::string> texts = {"",     "Asha",        "say \"hi\"", "back\\slash", "tab\tnew\nline",
                                            "\x01", "Ravi 😀 नमस्ते", "\x7f"};
    for (const auto& t : texts) {
        // The text under test goes into several members at once, and the last number is negative
        // to cover the sign.
        talvine::backend::UserRecord u{7, t, "9876500001", t, "Avatar (6)", "TV" + t, 12, -3};
        std::string text;
        talvine::backend::appendUserJson(text, u, "tok" + t);
        // Compared as text, so the order of the members and the spacing must match too, not just
        // the values.
        EXPECT_EQ(text, talvine::backend::userJson(u, "tok" + t).dump()) << t;
    }
}

} // namespace
