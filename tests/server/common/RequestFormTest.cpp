/*
 * Checks how a request body becomes a Form and back. Form::parse decodes the fields, or returns
 * nothing and puts the reason into the error string; encode() writes fields in a form that parse
 * reads back unchanged. The optional last argument of parse limits the number of distinct fields.
 */
#include <string>

#include <gtest/gtest.h>

#include "common/Form.h"

namespace talvine::server {
namespace {

TEST(RequestForm, RefusesWhatTheCodecAcceptsButARequestMayNotCarry) {
    struct Case {
        const char* body;
        const char* error; // a part of the text the client is shown
    };
    const Case cases[] = {
        {"TAG=LOGIN&mobile=%G1", "percent-encoding"},
        {"TAG=LOGIN&mobile=12%4", "percent-encoding"},
        {"TAG=X&user_id=%C3%28", "UTF-8"},
        {"TAG=X&%C3%28=1", "UTF-8"},
        {"TAG=X&user_id=%C0%AF", "UTF-8"},       // overlong
        {"TAG=X&user_id=%ED%A0%80", "UTF-8"},    // surrogate
        {"TAG=X&user_id=%F4%90%80%80", "UTF-8"}, // above U+10FFFF
        {"TAG=X&user_id=a%00b", "UTF-8"},
        {"TAG=LOGIN&TAG=USER_INFO", "\"TAG\" is given twice"},
        {"a=1&b=2&c=3&d=4", "Too many"},
    };
    for (const Case& c : cases) {
        std::string error;
        // The limit of 3 matters only to the last case, whose fourth distinct name is one too
        // many.
        EXPECT_FALSE(Form::parse(c.body, error, 3).has_value()) << c.body;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.body << ": " << error;
    }
}

TEST(RequestForm, KeepsEqualRepeatsOnceAndTheyDoNotCountAgainstTheLimit) {
    std::string error;
    // The empty part between "&&" is skipped, "+" is a space, and %C3%A9 and %c3%a9 decode to the
    // same bytes. Both repeats are therefore equal to the first and dropped, which leaves a, b and
    // c, just within the limit of 3.
    const auto form = Form::parse("a=1&b=%C3%A9+x&a=1&&c=&b=%c3%a9+x", error, 3);
    ASSERT_TRUE(form.has_value()) << error;
    const std::vector<std::pair<std::string, std::string>> expected = {{"a", "1"}, {"b", "\xC3\xA9 x"}, {"c", ""}};
    EXPECT_EQ(form->fields(), expected);
    EXPECT_TRUE(form->has("c"));
    EXPECT_FALSE(form->has("d"));
}

TEST(RequestForm, WhatItEncodesItParsesBack) {
    Form form;
    form.add("TAG", "LOGIN");
    form.add("password", "x&y=z+%* \xE6\x97\xA5");
    form.add("empty", "");
    std::string error;
    const auto again = Form::parse(form.encode(), error);
    ASSERT_TRUE(again.has_value()) << error;
    EXPECT_EQ(again->fields(), form.fields());
}

} // namespace
} // namespace talvine::server
