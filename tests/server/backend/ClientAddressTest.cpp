// The client address behind a balancer: X-Forwarded-For is believed only from a trusted proxy, and the
// per-address limits then count each player behind it apart. Over real HTTP on loopback.
#include "backend/ClientAddress.h"

#include <gtest/gtest.h>

#include "LiveService.h"

using nlohmann::json;
using talvine::test::LiveService;

namespace {

// 127.0.0.1 and 127.0.0.10-15 are balancers, 127.0.0.4 and 2001:db8::1 inner balancers of a chain.
json trustedProxies() {
    json list = {"127.0.0.1", "127.0.0.4", "2001:db8::1"};
    for (int i = 10; i <= 15; ++i) list.push_back("127.0.0." + std::to_string(i));
    return list;
}

TEST(ClientAddress, ForwardedForIsBelievedOnlyFromATrustedProxy) {
    // One usage-log row per address and window: a refused second row shows which address a request had.
    LiveService s(json{{"http", {{"trusted_proxies", trustedProxies()}}},
                       {"rate", {{"add_action_per_address", 1}, {"add_action_per_device", 1000}}}});
    int device = 0;
    auto log = [&](const std::string& from, const std::string& forwardedFor) {
        return s.action("ADD_ACTION", {{"user_id", "any"}, {"action", "Lobby"}}, "", "d-" + std::to_string(++device),
                        from, forwardedFor)["status"];
    };
    // Whether the address has had its row: from itself when it is one of ours, else through the balancer.
    auto used = [&](const std::string& address) {
        bool local = address.rfind("127.", 0) == 0;
        return log(local ? address : "127.0.0.1", local ? "" : address) == "NOT_OK";
    };
    struct Case {
        const char* name;
        const char* from;
        const char* header;
        const char* keyed;  // the address the request counts against
        const char* spared; // an address named in the header that must not count ("" for none)
    };
    const Case cases[] = {
        {"untrusted peer, forged header", "127.0.0.2", "203.0.113.5", "127.0.0.2", "203.0.113.5"},
        {"trusted peer, one entry", "127.0.0.1", "203.0.113.6", "203.0.113.6", ""},
        {"chain with spoofed left entries", "127.0.0.1", "198.51.100.1, 198.51.100.2,203.0.113.7 , 127.0.0.4",
         "203.0.113.7", "198.51.100.2"},
        {"only trusted proxies in the chain", "127.0.0.1", "127.0.0.4", "127.0.0.4", ""},
        {"IPv6 client through an IPv6 inner balancer", "127.0.0.1", "2001:db8::7, 2001:db8::1", "2001:db8::7", ""},
        {"IPv4-mapped entry", "127.0.0.1", "::ffff:203.0.113.8", "203.0.113.8", ""},
        {"garbage", "127.0.0.10", "not an address", "127.0.0.10", ""},
        {"an entry with a port", "127.0.0.11", "203.0.113.9:4431", "127.0.0.11", "203.0.113.9"},
        {"empty entries", "127.0.0.12", " , ,", "127.0.0.12", ""},
        {"garbage right of a good entry", "127.0.0.13", "203.0.113.10, <script>", "127.0.0.13", "203.0.113.10"},
        {"an IPv6 zone", "127.0.0.14", "fe80::1%eth0", "127.0.0.14", ""},
        {"no header from a trusted peer", "127.0.0.15", "", "127.0.0.15", ""},
    };
    // Two headers are one list in order: the last hop's entry is the right-most.
    std::string form =
        talvine::test::appForm("ADD_ACTION", {{"user_id", "any"}, {"action", "Lobby"}}, "", "d-two-headers").encode();
    auto twoHeaders =
        s.client("127.0.0.1")
            .raw("POST /public/V0.5/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                 "X-Forwarded-For: 203.0.113.20\r\nX-Forwarded-For: 203.0.113.21\r\nContent-Length: " +
                 std::to_string(form.size()) + "\r\n\r\n" + form);
    ASSERT_EQ(json::parse(twoHeaders.body, nullptr, false).value("status", ""), "OK");
    EXPECT_TRUE(used("203.0.113.21"));
    EXPECT_FALSE(used("203.0.113.20"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(log(c.from, c.header), "OK");
        EXPECT_TRUE(used(c.keyed));
        if (*c.spared) {
            EXPECT_FALSE(used(c.spared));
        }
    }
}

TEST(ClientAddress, PlayersBehindOneBalancerAreLimitedApart) {
    // Without the setting the balancer's address is everybody's: the limit is all players' together.
    for (bool trusted : {true, false}) {
        SCOPED_TRACE(trusted ? "balancer trusted" : "balancer not trusted");
        json cfg = {{"otp", {{"max_per_device_per_hour", 100}, {"max_per_address_per_hour", 2}}}};
        if (trusted) cfg["http"]["trusted_proxies"] = json::array({"127.0.0.1"});
        LiveService s(cfg);
        int n = 0;
        auto requestCode = [&](const std::string& player) {
            std::string mobile = "961000000" + std::to_string(++n);
            return s.action("OTP",
                            {{"mobile", mobile},
                             {"type", "SIGN_UP"},
                             {"description", ""},
                             {"paytm", ""},
                             {"data", talvine::test::registrationRecord("N", mobile, "pw", "")}},
                            "", "phone-" + player, "127.0.0.1", player)["status"];
        };
        EXPECT_EQ(requestCode("203.0.113.1"), "OK");
        EXPECT_EQ(requestCode("203.0.113.1"), "OK");
        EXPECT_EQ(requestCode("203.0.113.1"), "NOT_OK");
        EXPECT_EQ(requestCode("203.0.113.2"), trusted ? "OK" : "NOT_OK");
    }
}

TEST(ClientAddress, TheSettingTakesIpAddressesOnly) {
    EXPECT_TRUE(talvine::backend::TrustedProxies::fromConfig(json::object()).empty());
    EXPECT_FALSE(
        talvine::backend::TrustedProxies::fromConfig(json{{"http", {{"trusted_proxies", json::array({"::1"})}}}})
            .empty());
    for (const json& bad :
         {json::array({"10.0.0.1", "balancer.local"}), json::array({"10.0.0.0/8"}), json::array({1}), json("10.0.0.1")})
        EXPECT_THROW(talvine::backend::TrustedProxies::fromConfig(json{{"http", {{"trusted_proxies", bad}}}}),
                     std::invalid_argument)
            << bad.dump();
}

} // namespace

TEST(ClientAddress, AnIpv6ClientCountsByItsPrefixInThePerAddressLimits) {
    // Thirty wrong passwords for one number, each from another address of one /64 and another device,
    // through the balancer: as one address, three are checked and the rest wait.
    struct Case {
        int prefixLength;
        int checked;
    };
    for (const Case c : {Case{64, 3}, Case{128, 30}}) {
        SCOPED_TRACE("prefix length " + std::to_string(c.prefixLength));
        LiveService s(json{{"http", {{"trusted_proxies", {"127.0.0.1"}}, {"ipv6_prefix_length", c.prefixLength}}}});
        ASSERT_FALSE(s.registerAndLogin("9620000001", "right").empty());
        auto guess = [&](const std::string& device, const std::string& address) {
            return s.action("LOGIN", {{"mobile", "9620000001"}, {"password", "wrong"}}, "", device, "127.0.0.1",
                            address)["message"] == "Invalid mobile number or password.";
        };
        int checked = 0;
        for (int i = 1; i <= 30; ++i)
            checked += guess("guesser-" + std::to_string(i), "2001:db8:5:6::" + std::to_string(i));
        EXPECT_EQ(checked, c.checked);
        // The next /64 is another subscriber's.
        EXPECT_TRUE(guess("neighbour", "2001:db8:5:7::1"));
    }
}
