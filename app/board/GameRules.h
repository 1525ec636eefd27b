#pragma once
// Landing rows on the on-screen grid (rows counted from the bottom), read from the board's game record,
// which alone knows where a token comes to rest. Win and draw are decided elsewhere (State offline, the
// server online).
#include "rules/State.h"

namespace talvine::board {

class GameRules {
public:
    GameRules(int rows, int columns);

    // Grid row where a token dropped into column comes to rest on record; -1 when the column is full (the
    // full-column line goes to the log) or is not on the grid (the reason goes to the log). Never throws.
    int getTopTokenInRow(const State& record, int column) const;

    int total_row;
    int total_column;
};

} // namespace talvine::board
