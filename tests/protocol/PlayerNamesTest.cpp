// The name rule both sides hold to: lengths counted in characters, not bytes; the allowed ASCII;
// letters outside ASCII left to the backend.
#include "protocol/PlayerNames.h"

#include <gtest/gtest.h>

namespace talvine::protocol {
namespace {

TEST(PlayerNames, LengthsAreCharactersAndLettersOfAnyScriptPassButNoHiddenMarks) {
    const struct {
        const char* name;
        NameProblem expected;
    } cases[] = {
        {"", NameProblem::TooShort},
        {"A", NameProblem::TooShort},
        {"\u00c9", NameProblem::TooShort}, // two bytes, one character
        {"Al", NameProblem::None},
        {"Ravi_2.0-x y", NameProblem::None},
        {"aaaaaaaaaaaaaaaaaaaa", NameProblem::None},                                         // 20
        {"aaaaaaaaaaaaaaaaaaaaa", NameProblem::TooLong},                                     // 21
        {"\u00c9\u00c9\u00c9\u00c9\u00c9\u00c9\u00c9\u00c9\u00c9\u00c9", NameProblem::None}, // 20 bytes, 10 characters
        {"Zo\u00eb", NameProblem::None},
        {"Asha<b>", NameProblem::Character},
        {"a'; --", NameProblem::Character},
        {"tab\there", NameProblem::Character},
        {"new\nline", NameProblem::Character},
        {"\u0414\u043c\u0438\u0442\u0440\u0438\u0439", NameProblem::None}, // Cyrillic
        {"\u0930\u093e\u0939\u0941\u0932", NameProblem::None},             // Devanagari, with vowel signs
        {"\u202eAsha", NameProblem::Character},                            // turns the text around it
        {"As\u200bha", NameProblem::Character},                            // an invisible space
        {"Asha\u00a0", NameProblem::Character},                            // a space that looks like one
        {"\xff\xfe"
         "Asha",
         NameProblem::Character}, // not UTF-8
        {"\xc1\x81"
         "Asha",
         NameProblem::Character}, // an overlong "A"
        {"\xed\xa0\x80"
         "Asha",
         NameProblem::Character},                 // a surrogate
        {"Asha\xe0\xa4", NameProblem::Character}, // cut short
    };
    for (const auto& c : cases) EXPECT_EQ(nameProblem(c.name), c.expected) << c.name;
}

} // namespace
} // namespace talvine::protocol
