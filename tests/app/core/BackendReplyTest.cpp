// The reply reader every screen uses: what a reply's members read as, and what is refused.
#include "core/BackendReply.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace talvine::core {
namespace {

using nlohmann::json;

TEST(BackendReply, NumbersAsNumbersOrDecimalTextAndRefusals) {
    const json r = json::parse(R"({"a":42,"b":"42","c":4.0,"d":"1.50","e":"1.2.3","f":" 4","g":2147483648,"h":null})");
    EXPECT_EQ(reply::whole(r, "a"), 42);
    EXPECT_EQ(reply::whole(r, "b"), 42);
    EXPECT_EQ(reply::whole(r, "c"), 4);
    EXPECT_DOUBLE_EQ(reply::decimal(r["d"]), 1.5);
    for (const char* bad : {"d", "e", "f", "g", "h", "missing"})
        EXPECT_THROW(reply::whole(r, bad), std::invalid_argument) << bad;
    EXPECT_THROW(reply::decimal(r["e"]), std::invalid_argument);
    EXPECT_EQ(reply::text(r, "a"), "42");
    EXPECT_EQ(reply::text(r, "h"), "");
}

// Found by fuzz_backend_reply and fuzz_account_replies: a "status" that is not a text threw a JSON type
// error out of ok(), which the one-time-password reply reads outside any catch.
TEST(BackendReply, AStatusThatIsNotATextIsNotOk) {
    for (const char* body : {R"({"status":true})", R"({"status":[{"token":"t4","id":42}]})", R"({"status":1})",
                             R"({"status":null})", R"({})"}) {
        const auto r = reply::read(true, body);
        ASSERT_TRUE(r) << body;
        EXPECT_FALSE(reply::ok(*r)) << body;
    }
    EXPECT_TRUE(reply::ok(*reply::read(true, R"({"status":"OK"})")));
    EXPECT_FALSE(reply::read(false, R"({"status":"OK"})"));
    EXPECT_FALSE(reply::read(true, "[1]"));
}

// Found by fuzz_account_replies: a refusal whose "message" was a list threw out of text() in the code
// panel's callback, which shows the message outside any catch (as other screens do).
TEST(BackendReply, AMessageThatIsNoTextIsShownAsNone) {
    const struct {
        const char* body;
        const char* shown;
    } cases[] = {{R"({"status":"NOT_OK","message":{}})", ""},       {R"({"status":"NOT_OK","message":["x"]})", ""},
                 {R"({"status":"NOT_OK","message":null})", ""},     {R"({"status":"NOT_OK"})", ""},
                 {R"({"status":"NOT_OK","message":"why"})", "why"}, {R"({"message":7})", "7"}};
    for (const auto& c : cases) EXPECT_EQ(reply::message(*reply::read(true, c.body)), c.shown) << c.body;
}

} // namespace
} // namespace talvine::core
