#pragma once
// Landing rows on the on-screen grid. Win and draw are decided elsewhere (State offline, the server online).
#include "board/rules/CellGrid.h"

namespace talvine::board {

class GameRules {
public:
    GameRules(int rows, int columns);

    // Row (counted from the bottom) where a token dropped into column comes to rest; -1 when the column has no
    // free cell or cannot be read (the reason goes to the log). Never throws.
    int getTopTokenInRow(const CellGrid& cells, int column) const;

    int total_row;
    int total_column;
};

} // namespace talvine::board
