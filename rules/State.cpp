/*
 * Plays the game on two bit masks, one per letter, whose bits mark the cells that letter holds.
 * Drops and direct placement write the masks; the win check, the pattern counts and the score read
 * them through the bitboard helpers. A quick test for four in a row comes first, and only when it
 * succeeds does a table of all 69 windows, built at compile time, tell which line it was. The
 * writers here keep the two masks disjoint, so a cell holds one letter at most.
 */
#include "rules/State.h"

#include <array>
#include <stdexcept>
#include <string>

#include "rules/Bitboard.h"

namespace talvine::board {

namespace bitboard {

namespace {

struct LineWindow {
    Mask mask;
    int cells[4][2];
};

// All 69 lines of four, in the order the win scan visits them.
constexpr std::array<LineWindow, 69> makeLines() {
    std::array<LineWindow, 69> lines{};
    int n = 0;
    auto add = [&](int r, int c, int dr, int dc) {
        LineWindow& w = lines[n++];
        for (int i = 0; i < 4; ++i) {
            w.cells[i][0] = r + i * dr;
            w.cells[i][1] = c + i * dc;
            w.mask |= bit(r + i * dr, c + i * dc);
        }
    };
    // Horizontals, bottom row first: 6 rows by 4 starting columns make 24 lines. The order of
    // these loops matters, since firstLine reports the first complete window.
    for (int r = 5; r >= 0; --r)
        for (int c = 0; c <= 3; ++c) add(r, c, 0, 1);
    // Verticals climb, so a start at row 3 covers rows 3, 2, 1 and 0; 3 starts in 7 columns make
    // 21 lines.
    for (int r = 5; r >= 3; --r)
        for (int c = 0; c <= 6; ++c) add(r, c, -1, 0);
    // Both diagonal directions run to the right, so only columns 0 to 3 can start one; each
    // direction adds 12 lines, which brings the total to 69.
    for (int r = 0; r <= 2; ++r)
        for (int c = 0; c <= 3; ++c) add(r, c, 1, 1);
    for (int r = 3; r <= 5; ++r)
        for (int c = 0; c <= 3; ++c) add(r, c, -1, 1);
    return lines;
}

constexpr auto Lines = makeLines();

} // namespace

Line firstLine(Mask x, Mask o) {
    Line found;
    // If both letters have a line, the earlier window decides, not the letter.
    for (const LineWindow& w : Lines) {
        const int letter = (x & w.mask) == w.mask ? State::X : ((o & w.mask) == w.mask ? State::O : 0);
        if (letter == 0) continue;
        found.letter = letter;
        for (int i = 0; i < 4; ++i) {
            found.cells[i][0] = w.cells[i][0];
            found.cells[i][1] = w.cells[i][1];
        }
        break;
    }
    return found;
}

} // namespace bitboard

namespace {

void requireColumn(int col) {
    if (col < 0 || col >= State::Columns) throw std::out_of_range("column " + std::to_string(col) + " is outside 0..6");
}

void requireCell(int row, int column) {
    if (row < 0 || row >= State::Rows) throw std::out_of_range("row " + std::to_string(row) + " is outside 0..5");
    requireColumn(column);
}

bitboard::Mask lettersOf(bitboard::Mask x, bitboard::Mask o, int player) {
    if (player == State::X) return x;
    if (player == State::O) return o;
    // The complement also sets bits that are no cell, so the board mask cuts them off.
    if (player == State::EMPTY) return ~(x | o) & bitboard::BoardMask;
    return 0;
}

} // namespace

int State::gameBoard(int row, int column) const {
    requireCell(row, column);
    const bitboard::Mask b = bitboard::bit(row, column);
    return (x_ & b) ? X : ((o_ & b) ? O : EMPTY);
}

void State::setCell(int row, int column, int letter) {
    requireCell(row, column);
    if (letter != X && letter != O && letter != EMPTY)
        throw std::invalid_argument("letter " + std::to_string(letter) + " is not X, O or EMPTY");
    const bitboard::Mask b = bitboard::bit(row, column);
    // Clearing both masks first lets a letter replace the other one, and makes EMPTY need no case
    // of its own.
    x_ &= ~b;
    o_ &= ~b;
    if (letter == X) x_ |= b;
    if (letter == O) o_ |= b;
}

void State::makeMove(int col, int letter) {
    if (letter != X && letter != O) throw std::invalid_argument("letter " + std::to_string(letter) + " is not X or O");
    const int row = getRowPosition(col);
    if (row < 0) throw std::out_of_range("column " + std::to_string(col) + " is full");
    lastMove = GamePlay::moveDone(row, col);
    (letter == X ? x_ : o_) |= bitboard::bit(row, col);
}

int State::getRowPosition(int col) const {
    requireColumn(col);
    return bitboard::lowestFreeRow(x_ | o_, col);
}

bool State::checkFullColumn(int col) const {
    requireColumn(col);
    return ((x_ | o_) & bitboard::bit(0, col)) != 0;
}

bool State::isValidMove(int col) const {
    // Tested here because getRowPosition throws on a column outside the board.
    if (col < 0 || col >= Columns) return false;
    return getRowPosition(col) != -1;
}

State State::boardWithExpansion(const State& board) {
    State copy;
    copy.x_ = board.x_;
    copy.o_ = board.o_;
    copy.lastMove = board.lastMove;
    copy.winner = board.winner;
    return copy;
}

std::vector<State> State::getChildren(int letter) const {
    std::vector<State> children;
    for (int col = 0; col < Columns; ++col) {
        if (!isValidMove(col)) continue;
        children.push_back(boardWithExpansion(*this));
        children.back().makeMove(col, letter);
    }
    return children;
}

bool State::checkWinState() {
    if (!bitboard::hasFour(x_) && !bitboard::hasFour(o_)) {
        winner = 0;
        return false;
    }
    const bitboard::Line line = bitboard::firstLine(x_, o_);
    winner = line.letter;
    for (const auto& cell : line.cells) winCells.emplace_back(cell[0], cell[1]);
    return true;
}

bool State::checkGameOver() {
    // The win check runs first, so a full board with a line still gets its winner; a draw leaves
    // winner at 0.
    return checkWinState() || (x_ | o_) == bitboard::BoardMask;
}

int State::check3In(int player) const {
    return bitboard::triples(lettersOf(x_, o_, player));
}

int State::check2In(int player) const {
    return bitboard::pairs(lettersOf(x_, o_, player));
}

int State::utilityFunction() {
    int win = 0;
    // The check also updates winner and winCells. A line of X with a pattern score of 5 gives -90
    // + 5 = -85.
    if (checkWinState()) win = winner == X ? -90 : 90;
    return win + bitboard::patternScore(x_, o_);
}

} // namespace talvine::board
