#pragma once
// The state of one cell of the on-screen grid: whether a token lies there and whose. The token cell on
// screen carries it.

namespace talvine::board {

struct CellState {
    bool isBlank = true;  // no token lies in the cell
    int playerIndex = -1; // ID of the player whose token lies there; -1 while blank
};

} // namespace talvine::board
