// The name rule both sides hold to: lengths counted in characters, not bytes; the allowed ASCII;
// letters outside ASCII left to the backend.
#include "protocol/PlayerNames.h"

#include <gtest/gtest.h>

namespace talvine::protocol {
namespace {

TEST(PlayerNames, LengthsAreCharactersAndOnlyTheAllowedAsciiPasses) {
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
    };
    for (const auto& c : cases) EXPECT_EQ(nameProblem(c.name), c.expected) << c.name;
}

} // namespace
} // namespace talvine::protocol
