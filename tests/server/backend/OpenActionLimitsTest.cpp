// The actions anyone may send without a login, under floods from one device or address: one-time
// passwords, the number check and the usage log. Over real HTTP on loopback, on a hand-advanced clock.
#include <gtest/gtest.h>

#include "BackendProcess.h"
#include "LiveService.h"

using nlohmann::json;
using talvine::test::LiveService;

namespace {

// Sends a complete sign-up request in which only the number, device, address and type vary, so a
// refusal comes from one of these or from a limit.
json requestCode(LiveService& s, const std::string& mobile, const std::string& device,
                 const std::string& from = "127.0.0.1", const std::string& type = "SIGN_UP") {
    return s.action("OTP",
                    {{"mobile", mobile},
                     {"type", type},
                     {"description", "N want to sign up"},
                     {"paytm", ""},
                     {"data", talvine::test::registrationRecord("N", mobile, "pw", "")}},
                    "", device, from);
}

// Pads to ten digits: number(7) is 9600000007 and number(12) is 9600000012. The index must be
// non-negative and at most eight digits long, as a longer one would wrap the unsigned padding
// length.
std::string number(int i) {
    return "96" + std::string(8 - std::to_string(i).size(), '0') + std::to_string(i);
}

// The three limits are set at 3, 5 and 7 so that each is reached in turn, with the narrower ones
// still leaving room for the next.
TEST(OneTimePasswords, LimitedPerDevicePerAddressAndInTotalEachHour) {
    LiveService s(
        json{{"otp", {{"max_per_device_per_hour", 3}, {"max_per_address_per_hour", 5}, {"max_total_per_hour", 7}}}});
    const std::string fromDevice = "Too many codes were requested from this device. Please try again later.";
    // Counts up with each request, so no number is used twice and no refusal can be due to a
    // repeated number.
    int n = 0;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(requestCode(s, number(++n), "pump")["status"], "OK");
    EXPECT_EQ(requestCode(s, number(++n), "pump")["message"], fromDevice);
    // A new device id at the same address gets the address's rest, then no more.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(requestCode(s, number(++n), "pump-2")["status"], "OK");
    // The address has used 3 + 2 = 5, so even the first request of a third device is refused, with
    // the same message as for a device.
    EXPECT_EQ(requestCode(s, number(++n), "pump-3")["message"], fromDevice);
    // Elsewhere the total is the limit.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(requestCode(s, number(++n), "phone", "127.0.0.2")["status"], "OK");
    EXPECT_EQ(requestCode(s, number(++n), "phone", "127.0.0.3")["message"],
              "Codes cannot be sent at the moment. Please try again later.");
    // One text for each accepted request: the three refused ones sent nothing.
    EXPECT_EQ(s.sms.sent.size(), 7u);
    // One second more than an hour, which puts all the earlier requests outside the window.
    s.clock.advance(3601);
    EXPECT_EQ(requestCode(s, number(++n), "pump")["status"], "OK");
}

// The type must match exactly: lower case, a trailing space and an empty text are refused like the
// other names, and no message goes out.
TEST(OneTimePasswords, OnlyTheRegistrationTypeIsAccepted) {
    LiveService s;
    for (const char* type : {"LOGIN", "FORGOT_PASSWORD", "sign_up", "", "SIGN_UP "}) {
        auto r = requestCode(s, "9600000001", "d", "127.0.0.1", type);
        EXPECT_EQ(r["status"], "NOT_OK") << type;
        EXPECT_EQ(r["message"], "Unknown code type.") << type;
    }
    EXPECT_TRUE(s.sms.sent.empty());
}

TEST(OneTimePasswords, CodeRowsHoldNoKeyAndGoOnceUsedExpiredOrOutOfTries) {
    LiveService s;
    auto rows = [&] {
        std::vector<std::string> data;
        for (const auto& row : s.db().rows("SELECT data FROM otps")) data.push_back(row[0]);
        return data;
    };
    // Three codes on separate numbers and devices, one for each way a row can go: used, expired,
    // or out of tries.
    auto used = requestCode(s, "9600000010", "d1");
    auto expiring = requestCode(s, "9600000011", "d2");
    auto guessed = requestCode(s, "9600000012", "d3");
    ASSERT_EQ(rows().size(), 3u);
    for (const auto& d : rows()) {
        EXPECT_EQ(d.find(talvine::test::kApiKey), std::string::npos);
        EXPECT_EQ(d.find("\"password\""), std::string::npos);
    }
    EXPECT_EQ(s.action("VERIFY_OTP", {{"record", used["data"][0]}, {"otp", s.sms.lastCodeFor("9600000010")}})["status"],
              "OK");
    EXPECT_EQ(rows().size(), 2u);
    // Five wrong tries remove this row, leaving only the expiring one.
    for (int i = 0; i < 5; ++i) s.action("VERIFY_OTP", {{"record", guessed["data"][0]}, {"otp", "abc"}});
    EXPECT_EQ(rows().size(), 1u);
    // After 601 seconds the last code is too old, and its row is gone once the try below has been
    // refused.
    s.clock.advance(601);
    EXPECT_EQ(s.action("VERIFY_OTP", {{"record", expiring["data"][0]}, {"otp", "000000"}})["status"], "NOT_OK");
    EXPECT_TRUE(rows().empty());
}

TEST(NumberCheck, LimitedPerDeviceAndAddressWithAStatusTheAppShows) {
    LiveService s(json{{"rate", {{"user_exist_per_device", 3}, {"user_exist_per_address", 5}}}});
    auto check = [&](const std::string& device, const std::string& from = "127.0.0.1") {
        return s.action("USER_EXIST", {{"mobile", "9600000020"}}, "", device, from);
    };
    // NOT_OK is the normal answer here, since the number is not registered.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(check("scanner")["status"], "NOT_OK");
    auto limited = check("scanner");
    // Not "NOT_OK", which would tell the app the number is free.
    EXPECT_EQ(limited["status"], "LIMITED");
    EXPECT_EQ(limited["message"], "Too many requests. Please try again in a minute.");
    // The address had 3 of its 5 checks used, and these two fill it. The limited check above took
    // none of them, or the second would be refused.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(check("scanner-2")["status"], "NOT_OK");
    EXPECT_EQ(check("scanner-3")["status"], "LIMITED");
    EXPECT_EQ(check("phone", "127.0.0.2")["status"], "NOT_OK");
    // A full minute later the first device may check again.
    s.clock.advance(60);
    EXPECT_EQ(check("scanner")["status"], "NOT_OK");
}

TEST(UsageLog, LimitedPerDeviceAndAddressAndEveryAcknowledgedRowIsStored) {
    LiveService s(json{{"rate", {{"add_action_per_device", 5}, {"add_action_per_address", 8}}}});
    auto log = [&](const std::string& device, const std::string& from = "127.0.0.1") {
        return s.action("ADD_ACTION", {{"user_id", "any"}, {"action", "Lobby"}}, "", device, from)["status"];
    };
    int acknowledged = 0;
    // The comparison adds 1 for each OK, so seven tries with a device limit of 5 give 5.
    for (int i = 0; i < 7; ++i) acknowledged += log("flooder") == "OK";
    EXPECT_EQ(acknowledged, 5);
    // Five new device ids with one row each: the address has 8 - 5 = 3 left, so three are
    // acknowledged and two refused.
    for (int i = 0; i < 5; ++i) acknowledged += log("flooder-" + std::to_string(i)) == "OK";
    EXPECT_EQ(acknowledged, 8);
    acknowledged += log("app", "127.0.0.2") == "OK";
    EXPECT_EQ(acknowledged, 9);
    // The database gives the count as text. Equality shows both that no acknowledged row was lost
    // and that no refused one was stored.
    EXPECT_EQ(s.db().value("SELECT COUNT(*) FROM usage_log"), std::to_string(acknowledged));
}

} // namespace
