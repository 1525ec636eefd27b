#pragma once
// Size and line length of the next match.

namespace talvine::core {

class Board {
public:
    int Row = 6;
    int Column = 7;
    int Match = 4; // tokens in a line that win
};

} // namespace talvine::core
