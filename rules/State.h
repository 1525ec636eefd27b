#pragma once
// The game record: the 6 x 7 board as letters (rows counted from the top), drops, win and draw, and the
// computer's score of a position. Held internally as one bit mask per letter so the search stays cheap.
// Shared by the app and the arena, which play by the same rules; it keeps the app's names (talvine::board).
#include <cstdint>
#include <vector>

#include "rules/GamePlay.h"
#include "rules/WinCell.h"

namespace talvine::board {

class State {
public:
    static constexpr int X = 1;     // the device's user
    static constexpr int O = -1;    // the opponent: computer, second local player or online opponent
    static constexpr int EMPTY = 0; // a free cell
    static constexpr int Rows = 6;
    static constexpr int Columns = 7;

    // A fresh record: every cell EMPTY, lastMove (-1, -1, 0), winner 0, no winCells.
    State() = default;

    // Letter in the cell at (row from the top, column); throws std::out_of_range outside the board.
    int gameBoard(int row, int column) const;
    // Puts a letter (or EMPTY) straight into a cell, as a position builder; throws on a bad cell or letter.
    void setCell(int row, int column, int letter);

    // Drops letter (X or O) into col; throws std::out_of_range on a full or unknown column, changing nothing.
    void makeMove(int col, int letter);
    // Lowest free row of col (counted from the top), -1 when full; throws std::out_of_range outside 0..6.
    int getRowPosition(int col) const;
    // Whether col can take a drop; false for any column outside 0..6.
    bool isValidMove(int col) const;
    // Whether the top cell of col is taken; throws std::out_of_range outside 0..6.
    bool checkFullColumn(int col) const;

    // A copy of board's cells, lastMove and winner, with its own empty winCells.
    static State boardWithExpansion(const State& board);
    // One copy per playable column, in column order, with letter dropped there.
    std::vector<State> getChildren(int letter) const;

    // Whether some line of four exists; sets winner and appends the first line found to winCells.
    bool checkWinState();
    // A line of four exists, or no cell is free.
    bool checkGameOver();
    // Number of windows of three / two cells that all hold player (windows overlap and count separately).
    int check3In(int player) const;
    int check2In(int player) const;
    // Score of the position for O: +-90 for a line, plus O's triples and pairs, minus X's.
    int utilityFunction();

    GamePlay lastMove;
    int winner = 0;
    std::vector<WinCell> winCells;

private:
    friend class MinMax;
    std::uint64_t x_ = 0; // one bit per cell holding X
    std::uint64_t o_ = 0; // one bit per cell holding O
};

} // namespace talvine::board
