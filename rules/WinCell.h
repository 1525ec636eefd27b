#pragma once
// One cell of a winning line, rows counted from the top as in State.

namespace talvine::board {

struct WinCell {
    WinCell(int r, int c) : row(r), column(c) {}
    bool operator==(const WinCell&) const = default;

    int row;
    int column;
};

} // namespace talvine::board
