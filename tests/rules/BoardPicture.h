#pragma once
// Builds a State from six rows of text, top row first: 'X', 'O', anything else is a free cell.
#include <array>
#include <string_view>

#include "rules/State.h"

namespace talvine::board::test {

// The two players' stones, as the pictures draw them.
inline constexpr int X = State::X;
inline constexpr int O = State::O;

inline State boardFrom(const std::array<std::string_view, 6>& rows) {
    State s;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 7; ++c) {
            const char ch = rows[r][c];
            s.setCell(r, c, ch == 'X' ? State::X : (ch == 'O' ? State::O : State::EMPTY));
        }
    return s;
}

} // namespace talvine::board::test
