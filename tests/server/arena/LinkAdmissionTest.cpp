// The key a client's address is counted under for the per-address cap.
#include "arena/LinkAdmission.h"

#include <gtest/gtest.h>

namespace talvine::test {
namespace {

TEST(LinkAdmission, AnIpv6ClientIsCountedByItsPrefix) {
    struct Case {
        const char* address;
        int prefix;
        const char* counted;
    };
    const Case cases[] = {
        {"203.0.113.7", 64, "203.0.113.7"},
        {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", 64, "2001:db8:1:2::/64"},
        {"2001:db8:1:2::1", 64, "2001:db8:1:2::/64"}, // the same subscriber
        {"2001:db8:1:3::1", 64, "2001:db8:1:3::/64"},
        {"2001:db8:1:2:aaaa::1", 128, "2001:db8:1:2:aaaa::1/128"},
        {"2001:db8:1:2ff::1", 60, "2001:db8:1:2f0::/60"}, // a prefix that splits a group of four digits
        {"::ffff:198.51.100.4", 64, "198.51.100.4"},      // IPv4 through an IPv6 socket
        {"?", 64, "?"},                                   // an address the socket could not tell
    };
    for (const Case& c : cases) EXPECT_EQ(arena::addressGroup(c.address, c.prefix), c.counted) << c.address;
}

} // namespace
} // namespace talvine::test
