#pragma once
// The on-screen cell grid as the rules see it: rows counted from the bottom (row 0 = bottom row).
#include "board/rules/CellState.h"

namespace talvine::board {

class CellGrid {
public:
    virtual ~CellGrid() = default;
    // State of the cell at (row, column); nullptr (or an exception) when the cell or its state is missing.
    virtual const CellState* cellState(int row, int column) const = 0;
};

} // namespace talvine::board
