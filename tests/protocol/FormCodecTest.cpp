/*
 * Pins down the form codec by fixed examples and by round trips. Encoding is strict, with one
 * exact output for each list of fields, while decoding also takes looser bodies and returns no
 * value for a broken escape. Fields are compared as an ordered list, so a lost, merged or
 * reordered field fails.
 */
#include "protocol/FormCodec.h"

#include <string>

#include <gtest/gtest.h>

namespace talvine::protocol {
namespace {

std::string allBytes() {
    std::string all;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
    return all;
}

TEST(ProtocolForm, KeepsOnlyTheUnreservedSetAndEscapesEveryOtherByteInUpperCase) {
    const std::pair<std::string, std::string> cases[] = {
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a+b"},
        {"*", "%2A"},
        {"+", "%2B"},
        {"=&%", "%3D%26%25"},
        {"!'()/?#", "%21%27%28%29%2F%3F%23"},
        {std::string("\0\n", 2), "%00%0A"},
        {"\xFF", "%FF"},
        {"Zo\xC3\xAB", "Zo%C3%AB"},
        {"", ""},
    };
    for (const auto& [text, escaped] : cases) EXPECT_EQ(formEscape(text), escaped) << escaped;

    EXPECT_EQ(formEncode({}), "");
    // Empty keys and values still write their "=", so a field without content is not lost on
    // decoding.
    EXPECT_EQ(formEncode({{"TAG", "LOGIN"}, {"", ""}, {"a b", "x=y&z"}, {"k", ""}}), "TAG=LOGIN&=&a+b=x%3Dy%26z&k=");
}

TEST(ProtocolForm, AwkwardFieldsSurviveARoundTrip) {
    const FormFields cases[] = {
        {},
        {{"", ""}},
        {{"a", ""}, {"", "b"}},
        {{"=", "="}, {"&", "&"}, {"+", "+"}, {"*", "*"}, {"~", "~"}, {"%", "%"}},
        {{"pass", "x&y=z+%2B %41"}}, // looks escaped already: decoded once only
        {{"name", "Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"}},
        {{"a", "1"}, {"a", "2"}, {"a", "1"}}, // repeats are kept, in order
        {{allBytes(), allBytes()}},
        {{"bad utf-8", "\xC3\x28\xC0\xAF\xED\xA0\x80"}},
    };
    for (const FormFields& fields : cases) {
        const std::string body = formEncode(fields);
        EXPECT_EQ(formDecode(body), fields) << body;
    }
    for (int c = 0; c < 256; ++c) {
        const std::string one(1, static_cast<char>(c));
        EXPECT_EQ(formUnescape(formEscape(one)), one) << c;
    }
}

TEST(ProtocolForm, DecodeAcceptsLooseButUnambiguousForms) {
    // Empty pieces between "&" vanish, but a lone "=" is a field. In "%2526" only "%25" is an
    // escape, leaving the text "%26", not "&".
    const std::pair<const char*, FormFields> cases[] = {
        {"", {}},
        {"&&&", {}},
        {"a", {{"a", ""}}},
        {"a=", {{"a", ""}}},
        {"=b", {{"", "b"}}},
        {"=", {{"", ""}}},
        {"&a=1&&b=2&", {{"a", "1"}, {"b", "2"}}},
        {"a=b=c", {{"a", "b=c"}}},
        {"%41%6a%6A=+%2B+", {{"Ajj", " + "}}},
        {"k=%2526", {{"k", "%26"}}},
        {"a=*~!'()", {{"a", "*~!'()"}}}, // bytes a sender need not escape are taken as they are
    };
    for (const auto& [body, fields] : cases) EXPECT_EQ(formDecode(body), fields) << body;
}

TEST(ProtocolForm, BrokenEscapesAreErrors) {
    // Signs, a space and "0x" are here because a general number parser could take them as hex. In
    // "%4%31" the second escape must not supply the first one's missing digit.
    for (const char* body : {"a=%", "a=%4", "a=%zz", "%g0=1", "a=1&b=%2", "a=%-1", "a=%+1", "a=% 1", "a=%%41",
                             "a=%4%31", "a=%0x", "%=1", "a=1&%"})
        EXPECT_FALSE(formDecode(body).has_value()) << body;
    EXPECT_FALSE(formUnescape("%F").has_value());
    EXPECT_EQ(formUnescape("%ff%FF"), "\xFF\xFF");
}

} // namespace
} // namespace talvine::protocol
