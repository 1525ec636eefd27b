/*
 * Checks that form fields survive encoding and decoding unchanged, and that the decoder accepts
 * loose input but reports a broken percent escape as a failure.
 */
#include "platform/http/HttpClient.h"

#include <gtest/gtest.h>

using talvine::formDecode;
using talvine::formEncode;

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

TEST(FormTest, EncodesUnreservedAsIsBlankAsPlusAndEverythingElseAsPercent) {
    const Fields fields = {{"TAG", "LOGIN"}, {"mobile", "a b"}, {"password", "x&y=z+%"}, {"name", "Zoë 日本"},
        {"safe", "AZaz09-._~"}, {"", ""}};
    const std::string body = formEncode(fields);
    EXPECT_EQ(body,
        "TAG=LOGIN&mobile=a+b&password=x%26y%3Dz%2B%25&name=Zo%C3%AB+%E6%97%A5%E6%9C%AC&safe=AZaz09-._~&=");
    // The round trip keeps the order and even the pair with empty name and value, which is encoded
    // as a lone "=".
    EXPECT_EQ(formDecode(body), fields);
}

TEST(FormTest, EveryByteSurvivesARoundTrip) {
    std::string all;
    for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
    const Fields fields = {{all, all}};
    EXPECT_EQ(formDecode(formEncode(fields)), fields);
}

TEST(FormTest, DecodeToleratesLooseFormsAndRejectsBrokenEscapes) {
    // An empty body is a valid form without fields, which differs from the failed result below.
    EXPECT_EQ(formDecode(""), Fields{});
    EXPECT_EQ(formDecode("a"), (Fields{{"a", ""}}));
    // The empty part between the two ampersands is skipped, and hex digits may be lower case:
    // %41%6a gives "Aj".
    EXPECT_EQ(formDecode("a=1&&b=%41%6a"), (Fields{{"a", "1"}, {"b", "Aj"}}));
    EXPECT_EQ(formDecode("a=b=c"), (Fields{{"a", "b=c"}}));
    for (const char* broken : {"a=%", "a=%4", "a=%zz", "%g0=1", "a=1&b=%2"})
        EXPECT_FALSE(formDecode(broken)) << broken;
}

} // namespace
