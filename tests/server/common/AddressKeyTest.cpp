// The key a per-address limit counts a client under.
#include "common/AddressKey.h"

#include <gtest/gtest.h>

namespace {

TEST(AddressKey, AnIpv6ClientIsItsPrefixAndAnIpv4ClientItsAddress) {
    struct Case {
        const char* address;
        int prefixBits;
        const char* key;
    };
    // With 56 bits the prefix ends inside the fourth group: 6ff is 06ff, its upper byte stays and
    // the rest is cleared, giving 600. A length of 128 or more gives the whole address without a
    // suffix, and text that is no address, even empty, comes back unchanged.
    const Case cases[] = {
        {"203.0.113.7", 64, "203.0.113.7"},
        {"::ffff:203.0.113.7", 64, "203.0.113.7"},
        {"2001:db8:5:6:a:b:c:d", 64, "2001:db8:5:6::/64"},
        {"2001:db8:5:6::1", 64, "2001:db8:5:6::/64"},
        {"2001:db8:5:6ff::1", 56, "2001:db8:5:600::/56"},
        {"2001:db8:5:6:a:b:c:d", 128, "2001:db8:5:6:a:b:c:d"},
        {"2001:db8:5:6:a:b:c:d", 500, "2001:db8:5:6:a:b:c:d"},
        {"fe80::1%1", 64, "fe80::/64"},
        {"not an address", 64, "not an address"},
        {"", 64, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(talvine::server::addressKey(c.address, c.prefixBits), c.key) << c.address;
}

} // namespace
