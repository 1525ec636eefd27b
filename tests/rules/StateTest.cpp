/*
 * Pins down the board record: where drops land, which arguments throw, which line a win scan
 * records and how the heuristic score adds up. Boards are drawn as six strings from the top row
 * down, so row 5 is the bottom, and a winner of 0 means nobody. Hand-drawn cases fix the scan
 * order and the worked values, then random boards compare the counts and the scan with slow
 * cell-by-cell versions defined here.
 */
#include "rules/State.h"

#include <random>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "BoardPicture.h"

namespace talvine::board {
namespace {

using test::boardFrom;
using test::O;
using test::X;

TEST(State, FreshRecordLandsEveryColumnInTheBottomRow) {
    const State s;
    for (int col = 0; col < 7; ++col) {
        EXPECT_EQ(s.getRowPosition(col), 5);
        EXPECT_TRUE(s.isValidMove(col));
        for (int row = 0; row < 6; ++row) EXPECT_EQ(s.gameBoard(row, col), State::EMPTY);
    }
    EXPECT_EQ(s.lastMove, GamePlay::possibleMove(-1, -1, 0));
    EXPECT_EQ(s.winner, 0);
    EXPECT_TRUE(s.winCells.empty());
}

TEST(State, DropsStackUpwardAndAFullColumnIsRefused) {
    State s;
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(s.checkFullColumn(0));
        s.makeMove(0, i % 2 ? O : X);
        EXPECT_EQ(s.lastMove, GamePlay::moveDone(5 - i, 0));
        EXPECT_EQ(s.gameBoard(5 - i, 0), i % 2 ? O : X);
    }
    EXPECT_EQ(s.getRowPosition(0), -1);
    EXPECT_FALSE(s.isValidMove(0));
    EXPECT_TRUE(s.checkFullColumn(0));

    // The refused seventh drop must not disturb the record: lastMove stays as it was and column 1
    // still lands in row 5.
    const State before = s;
    EXPECT_THROW(s.makeMove(0, X), std::out_of_range);
    EXPECT_EQ(s.lastMove, before.lastMove);
    EXPECT_EQ(s.getRowPosition(1), 5);
}

TEST(State, ColumnsOutsideTheBoardAreNeverValid) {
    State s;
    // For a column off the board isValidMove() answers false, while makeMove() and
    // checkFullColumn() throw.
    for (int col : {-2, -1, 7, 100}) {
        EXPECT_FALSE(s.isValidMove(col)) << col;
        EXPECT_THROW(s.makeMove(col, X), std::out_of_range) << col;
        EXPECT_THROW((void)s.checkFullColumn(col), std::out_of_range) << col;
    }
    // The column is playable here; the throw is for 2, which is neither X nor O.
    EXPECT_THROW(s.makeMove(3, 2), std::invalid_argument);
    EXPECT_THROW(s.setCell(6, 0, X), std::out_of_range);
}

// A drawn board and the line the scan must record on it. The order of cells matters, since whole
// vectors are compared: they run from the scan's start cell along its direction.
struct WinCase {
    const char* name;
    std::array<std::string_view, 6> rows;
    int winner;
    std::vector<WinCell> cells;
};

// Keeps test names (and ctest's listing) to the case's name.
void PrintTo(const WinCase& c, std::ostream* os) {
    *os << c.name;
}

class WinScan : public testing::TestWithParam<WinCase> {};

TEST_P(WinScan, FirstLineInScanOrderIsRecorded) {
    const WinCase& c = GetParam();
    State s = boardFrom(c.rows);
    EXPECT_TRUE(s.checkWinState());
    EXPECT_EQ(s.winner, c.winner);
    EXPECT_EQ(s.winCells, c.cells);
    EXPECT_TRUE(s.checkGameOver());
}

// The last argument names each test after its case, so case names must be unique and hold just
// letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    State, WinScan,
    testing::Values(WinCase{"BottomRow",
                            {".......", ".......", ".......", ".......", ".......", "..XXXX."},
                            X,
                            {{5, 2}, {5, 3}, {5, 4}, {5, 5}}},
                    WinCase{"ColumnCountsUpFromItsLowestStart",
                            {".......", "O......", "O......", "O......", "O......", "O......"},
                            O,
                            {{5, 0}, {4, 0}, {3, 0}, {2, 0}}},
                    WinCase{"DownRight",
                            {"O......", "XO.....", "XXO....", "XXXO...", ".......", "......."},
                            O,
                            {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
                    WinCase{"UpRight",
                            {".......", ".......", "......X", ".....XO", "....XOO", "...XOOO"},
                            X,
                            {{5, 3}, {4, 4}, {3, 5}, {2, 6}}},
                    // One drop at (5,3) completing a row and a column: the row scan comes first.
                    WinCase{"RowBeatsColumn",
                            {".......", ".......", "...X...", "...X...", "...X...", "XXXX..."},
                            X,
                            {{5, 0}, {5, 1}, {5, 2}, {5, 3}}},
                    // Rows are scanned from the bottom: O's bottom line is found before X's higher one.
                    WinCase{"LowerRowFirst",
                            {".......", ".......", ".......", ".......", "XXXX...", "OOOO..."},
                            O,
                            {{5, 0}, {5, 1}, {5, 2}, {5, 3}}},
                    WinCase{"ColumnBeatsDiagonal",
                            {".......", "...X...", "...X..O", "...XXO.", "...XO..", "...O..."},
                            X,
                            {{4, 3}, {3, 3}, {2, 3}, {1, 3}}}),
    [](const auto& param) { return param.param.name; });

TEST(State, WinCellsAccumulateAndWinnerFollowsTheLatestScan) {
    State s = boardFrom({".......", ".......", ".......", ".......", ".......", "OOOO..."});
    EXPECT_TRUE(s.checkWinState());
    // Each successful scan appends its four cells without clearing the earlier ones, so two scans
    // give 8. A scan that finds nothing sets winner back to 0 but leaves the cells.
    EXPECT_TRUE(s.checkWinState());
    EXPECT_EQ(s.winCells.size(), 8u);
    s.setCell(5, 0, State::EMPTY);
    EXPECT_FALSE(s.checkWinState());
    EXPECT_EQ(s.winner, 0);
    EXPECT_EQ(s.winCells.size(), 8u);
}

TEST(State, FullBoardWithoutALineIsADraw) {
    State s = boardFrom({"XXXOXXX", "XXXOXXX", "OOOXOOO", "OOOXOOO", "XXXOXXX", "XXXOXXX"});
    EXPECT_FALSE(s.checkWinState());
    EXPECT_TRUE(s.checkGameOver());
    EXPECT_EQ(s.winner, 0);
    EXPECT_TRUE(s.winCells.empty());
    for (int col = 0; col < 7; ++col) EXPECT_FALSE(s.isValidMove(col));
    State open = s;
    // One empty cell in the top row is enough to reopen the game, as nobody has a line.
    open.setCell(0, 6, State::EMPTY);
    EXPECT_FALSE(open.checkGameOver());
}

TEST(State, UtilityWorkedValues) {
    struct Case {
        std::string_view bottom;
        int score;
    };
    // The values follow from the windows: a pair counts 1 for O and -4 for X, a triple 5 and -10,
    // a four 90 and -90. OOO holds two pairs and one triple, 2 + 5 = 7; XXX gives -8 - 10 = -18.
    for (const Case& c : {Case{"O......", 0}, Case{"OO.....", 1}, Case{"OOO....", 7}, Case{"XX.....", -4},
                          Case{"XXX....", -18}, Case{"OOOO...", 90 + 10 + 3}, Case{"XXXX...", -90 - 20 - 12}}) {
        State s = boardFrom({".......", ".......", ".......", ".......", ".......", c.bottom});
        EXPECT_EQ(s.utilityFunction(), c.score) << c.bottom;
    }
}

TEST(State, WindowsOverlapAndCountSeparately) {
    const State four = boardFrom({".......", ".......", ".......", ".......", ".......", "OOOO..."});
    EXPECT_EQ(four.check3In(O), 2);
    EXPECT_EQ(four.check2In(O), 3);
    EXPECT_EQ(four.check3In(X), 0);
    // Every window of an empty board: 30+28+20+20 triples, 36+35+30+30 pairs. Wrapping across columns would add.
    const State empty;
    EXPECT_EQ(empty.check3In(State::EMPTY), 98);
    EXPECT_EQ(empty.check2In(State::EMPTY), 131);
}

// Straight cell-by-cell versions of the counts and the win scan, to hold the bit masks to.
int referenceCount(const State& s, int p, int length) {
    // One direction of each opposite pair, so a window is counted once, from a single start cell;
    // adding {0, -1} would count each row window twice.
    const int dirs[4][2] = {{0, 1}, {-1, 0}, {1, 1}, {-1, 1}};
    int n = 0;
    for (const auto& d : dirs)
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 7; ++c) {
                bool all = true;
                for (int i = 0; i < length && all; ++i) {
                    const int rr = r + i * d[0], cc = c + i * d[1];
                    all = rr >= 0 && rr < 6 && cc >= 0 && cc < 7 && s.gameBoard(rr, cc) == p;
                }
                n += all;
            }
    return n;
}

// Returns the first line of four in the order the win scan must follow and sets letter to its
// player, or returns no cells and sets letter to 0 when there is none.
std::vector<WinCell> referenceFirstLine(const State& s, int& letter) {
    struct Scan {
        std::vector<int> rows;
        int lastCol, dr, dc;
    };
    // The list order is the priority: rows from the bottom up, then columns, then down-right and
    // up-right diagonals. The start rows and lastCol keep all four cells on the board, so the
    // reads below need no bounds test: a row line starting at column 3 ends at column 6.
    const Scan scans[4] = {
        {{5, 4, 3, 2, 1, 0}, 3, 0, 1}, {{5, 4, 3}, 6, -1, 0}, {{0, 1, 2}, 3, 1, 1}, {{3, 4, 5}, 3, -1, 1}};
    for (const Scan& scan : scans)
        for (int r : scan.rows)
            for (int c = 0; c <= scan.lastCol; ++c) {
                const int v = s.gameBoard(r, c);
                // Without this test four empty cells would count as a line.
                bool line = v != State::EMPTY;
                for (int i = 1; i < 4 && line; ++i) line = s.gameBoard(r + i * scan.dr, c + i * scan.dc) == v;
                if (!line) continue;
                letter = v;
                std::vector<WinCell> cells;
                cells.reserve(4);
                for (int i = 0; i < 4; ++i) cells.emplace_back(r + i * scan.dr, c + i * scan.dc);
                return cells;
            }
    letter = 0;
    return {};
}

TEST(State, CountsAndScanAgreeWithCellByCellReference) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 3000; ++round) {
        // A new State each round matters, because the scan appends to winCells and the reference
        // returns one line at most.
        State s;
        // fill runs from 0 to 42, the number of cells, and a drop on a full column is skipped, so
        // a board may hold fewer stones. Colours are drawn at random instead of alternating, so
        // boards that no real game reaches are compared too.
        const int fill = round % 43;
        for (int i = 0; i < fill; ++i) {
            const int col = static_cast<int>(rng() % 7);
            if (s.isValidMove(col)) s.makeMove(col, rng() % 2 ? X : O);
        }
        for (int p : {X, O, State::EMPTY}) {
            ASSERT_EQ(s.check3In(p), referenceCount(s, p, 3));
            ASSERT_EQ(s.check2In(p), referenceCount(s, p, 2));
        }
        int letter = 0;
        const auto cells = referenceFirstLine(s, letter);
        ASSERT_EQ(s.checkWinState(), letter != 0);
        ASSERT_EQ(s.winner, letter);
        ASSERT_EQ(s.winCells, cells);
    }
}

TEST(State, CopiesAndChildren) {
    State s = boardFrom({".......", ".......", ".......", "X......", "O......", "X......"});
    for (int i = 0; i < 3; ++i) s.makeMove(0, O); // column 0 now full
    s.makeMove(4, X);
    s.winner = X;
    s.winCells.emplace_back(0, 0);
    // The copy takes the stones, lastMove and winner, but the cell planted in winCells above must
    // not come along.
    const State copy = State::boardWithExpansion(s);
    EXPECT_EQ(copy.lastMove, s.lastMove);
    EXPECT_EQ(copy.winner, X);
    EXPECT_TRUE(copy.winCells.empty());
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 7; ++c) EXPECT_EQ(copy.gameBoard(r, c), s.gameBoard(r, c));

    const std::vector<State> children = s.getChildren(O);
    // Column 0 is full, so six children come back, in column order. Column 4 already holds a
    // stone, so its child lands in row 4.
    ASSERT_EQ(children.size(), 6u);
    const int cols[] = {1, 2, 3, 4, 5, 6};
    for (std::size_t i = 0; i < children.size(); ++i) {
        const int col = cols[i];
        const int row = col == 4 ? 4 : 5;
        EXPECT_EQ(children[i].lastMove, GamePlay::moveDone(row, col));
        EXPECT_EQ(children[i].gameBoard(row, col), O);
        EXPECT_EQ(s.gameBoard(row, col), State::EMPTY); // the parent is untouched
    }
}

} // namespace
} // namespace talvine::board
