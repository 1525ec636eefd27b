// Settings read from the live configuration: whatever an operator or a broken file put there, a read
// gives a usable value in its range or the default, and the built-in configuration holds the defaults.
#include "backend/ServiceSettings.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "backend/Defaults.h"

using nlohmann::json;
using namespace talvine::backend;

namespace {

TEST(ServiceSettings, WholeNumbersFromNumbersAndTextInTheirRangeElseTheDefault) {
    // wallet.commission_percent: 0 to 100, default 10.
    const std::pair<json, int> cases[] = {
        {json(25), 25},      {json("25"), 25},
        {json(" 7 "), 7},    {json(25.0), 25},
        {json(250), 100},    {json(-3), 0},
        {json("250"), 100},  {json(4.5), 10},
        {json("x"), 10},     {json(""), 10},
        {json(true), 10},    {json::array({5}), 10},
        {json(nullptr), 10}, {json(18446744073709551615u), 10},
        {json(-1.5e19), 10}, {json(1e300), 10},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(WalletSettings::from(json{{"wallet", {{"commission_percent", value}}}}).commissionPercent, expected)
            << value.dump();
    EXPECT_EQ(WalletSettings::from(json{{"wallet", 5}}), WalletSettings{}) << "a group that is not an object";
    EXPECT_EQ(WalletSettings::from(json::object()), WalletSettings{});
}

TEST(ServiceSettings, FractionsFromNumbersAndTextInTheirRangeElseTheDefault) {
    // rating.tau: 0.2 to 1.2, default 0.5.
    const std::pair<json, double> cases[] = {
        {json(0.7), 0.7},  {json("0.7"), 0.7}, {json(" 1 "), 1.0},  {json(1), 1.0},     {json(3), 1.2},
        {json(0), 0.2},    {json("-4"), 0.2},  {json("0.7x"), 0.5}, {json("x"), 0.5},   {json(""), 0.5},
        {json(true), 0.5}, {json("inf"), 0.5}, {json("nan"), 0.5},  {json(1e300), 1.2},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(RatingSettings::from(json{{"rating", {{"tau", value}}}}).tau, expected) << value.dump();
}

TEST(ServiceSettings, TextAndSwitchesOnlyOfTheirKind) {
    auto payment = PaymentSettings::from(
        json{{"payment", {{"provider", 5}, {"allow_local_off_loopback", "true"}, {"gateway_url", "https://g"}}}});
    EXPECT_EQ(payment.provider, "");
    EXPECT_FALSE(payment.allowLocalOffLoopback);
    EXPECT_EQ(payment.gatewayUrl, "https://g");
    EXPECT_TRUE(PaymentSettings::from(json{{"payment", {{"allow_local_off_loopback", true}}}}).allowLocalOffLoopback);
    EXPECT_EQ(GoogleSignInSettings::from(json{{"google", {{"issuer", {"a", "", 3, "b"}}}}}).verifier().issuers,
              (std::vector<std::string>{"a", "b"}));
}

// Found by fuzz_config_store: a float outside int64's range ({"login":{"token_idle_days":1e300}},
// {"http":{"max_body_bytes":-1.5e19}}) was converted to int64 (undefined), and a huge idle time in days
// overflowed when turned into seconds.
TEST(ServiceSettings, HugeNumbersGiveTheDefaultAndTheIdleTimeStaysInRange) {
    const json parsed = json::parse(R"({"login":{"token_idle_days":1e300},"http":{"max_body_bytes":-1.5e19}})");
    EXPECT_EQ(HttpSettings::from(parsed).maxBodyBytes, 16384);
    EXPECT_EQ(LoginSettings::from(parsed).tokenIdleSeconds(), 90 * 86400);
    EXPECT_EQ(
        LoginSettings::from(json::parse(R"({"login":{"token_idle_days":9223372036854775807}})")).tokenIdleSeconds(),
        std::int64_t{36500} * 86400);
    EXPECT_EQ(LoginSettings::from(json::parse(R"({"login":{"token_idle_days":0}})")).tokenIdleSeconds(), 86400);
}

// Each default is said once, in its group; the built-in configuration must hold it, in its range, so
// that a read of the built-in configuration is the group's defaults.
TEST(ServiceSettings, TheBuiltInConfigurationHoldsEveryGroupsDefaults) {
    const json cfg = defaultConfig();
    EXPECT_EQ(HttpSettings::from(cfg), HttpSettings{});
    EXPECT_EQ(PasswordHashSettings::from(cfg), PasswordHashSettings{});
    EXPECT_EQ(LoginSettings::from(cfg), LoginSettings{});
    EXPECT_EQ(OtpSettings::from(cfg), OtpSettings{});
    EXPECT_EQ(RateSettings::from(cfg), RateSettings{});
    EXPECT_EQ(WalletSettings::from(cfg), WalletSettings{});
    EXPECT_EQ(GameConstraintSettings::from(cfg), GameConstraintSettings{});
    EXPECT_EQ(ArenaSettings::from(cfg), ArenaSettings{});
    EXPECT_EQ(PaymentSettings::from(cfg), PaymentSettings{});
    EXPECT_EQ(SmsSettings::from(cfg), SmsSettings{});
    EXPECT_EQ(GoogleSignInSettings::from(cfg), GoogleSignInSettings{});
    EXPECT_EQ(MediaSettings::from(cfg), MediaSettings{});
    // The app's members of game_constrains stay beside the one the service reads too.
    EXPECT_EQ(cfg["game_constrains"]["minimum_coin_limit"], 100);
    EXPECT_EQ(cfg["game_constrains"]["game_running"], 1);
}

} // namespace
