// Settings read from the live configuration: whatever an operator or a broken file put there, a read
// gives a usable value or the fallback.
#include "backend/Values.h"

#include <gtest/gtest.h>

#include <cstdint>

using nlohmann::json;
using namespace talvine::backend;

namespace {

TEST(ConfigValues, WholeNumbersFromNumbersAndTextElseTheFallback) {
    const json cfg = json::parse(R"({"g":{"a":5,"b":"7","c":4.0,"d":4.5,"e":"x","f":18446744073709551615,"h":-3}})");
    EXPECT_EQ(cfgInt(cfg, "g", "a", 1), 5);
    EXPECT_EQ(cfgInt(cfg, "g", "b", 1), 7);
    EXPECT_EQ(cfgInt(cfg, "g", "c", 1), 4);
    EXPECT_EQ(cfgInt(cfg, "g", "h", 1), -3);
    for (const char* key : {"d", "e", "f", "missing"}) EXPECT_EQ(cfgInt(cfg, "g", key, 1), 1) << key;
    EXPECT_EQ(cfgInt(cfg, "nogroup", "a", 9), 9);
}

// Found by fuzz_config_store: a float outside int64's range ({"login":{"token_idle_days":1e300}},
// {"http":{"max_body_bytes":-1.5e19}}) was converted to int64 (undefined), and a huge idle time in days
// overflowed when turned into seconds.
TEST(ConfigValues, HugeNumbersGiveTheFallbackAndTheIdleTimeStaysInRange) {
    const json parsed = json::parse(R"({"login":{"token_idle_days":1e300},"http":{"max_body_bytes":-1.5e19}})");
    EXPECT_EQ(cfgInt(parsed, "http", "max_body_bytes", 16384), 16384);
    EXPECT_EQ(tokenIdleSeconds(parsed), 90 * 86400);
    EXPECT_EQ(tokenIdleSeconds(json::parse(R"({"login":{"token_idle_days":9223372036854775807}})")),
              std::int64_t{36500} * 86400);
    EXPECT_EQ(tokenIdleSeconds(json::parse(R"({"login":{"token_idle_days":0}})")), 86400);
    EXPECT_EQ(tokenIdleSeconds(json::object()), 90 * 86400);
}

} // namespace
