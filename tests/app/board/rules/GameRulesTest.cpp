/*
 * Checks how GameRules finds the row where a token lands, reading the board only through the
 * CellGrid interface. TestGrid stands in for the real board and can be too short or throw on
 * reading. Every failure must end as -1 with a single log line, which LogCapture collects.
 */
#include "board/rules/GameRules.h"

#include "platform/log/Log.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace talvine::board {
namespace {

// A grid of plain cell states, rows counted from the bottom; rows beyond `rows.size()` are missing.
struct TestGrid : CellGrid {
    std::vector<std::vector<CellState>> rows;
    bool throwOnRead = false;

    TestGrid(int rowCount, int columns) : rows(rowCount, std::vector<CellState>(columns)) {}
    // Fills upward from row 0 and never clears, so a column can only grow between calls.
    void stack(int column, int tokens) {
        for (int r = 0; r < tokens; ++r) rows[r][column] = {false, 7};
    }
    // Missing rows give a null pointer, but the column is not checked here, so the rules must turn
    // down a bad column before reading a cell.
    const CellState* cellState(int row, int column) const override {
        if (throwOnRead) throw std::runtime_error("cell component missing");
        if (row >= static_cast<int>(rows.size())) return nullptr;
        return &rows[row][column];
    }
};

TEST(GameRules, LandingRowIsTheNumberOfTokensInTheColumn) {
    const GameRules rules(6, 7);
    TestGrid grid(6, 7);
    for (int tokens = 0; tokens <= 6; ++tokens) {
        grid.stack(2, tokens);
        // Rows count from 0 at the bottom, so three tokens give row 3, and six leave no room and
        // give -1.
        EXPECT_EQ(rules.getTopTokenInRow(grid, 2), tokens == 6 ? -1 : tokens) << tokens << " tokens";
    }
    EXPECT_EQ(rules.getTopTokenInRow(grid, 3), 0);
}

TEST(GameRules, UnreadableColumnsYieldMinusOneWithOneLogLine) {
    const GameRules rules(6, 7);
    TestGrid grid(6, 7);
    for (int column : {-1, 7, 1000}) {
        log::LogCapture cap;
        EXPECT_EQ(rules.getTopTokenInRow(grid, column), -1) << column;
        EXPECT_EQ(cap.texts().size(), 1u) << column;
    }

    TestGrid shortGrid(3, 7); // the rules expect 6 rows; rows 3..5 are missing
    // All three existing rows are filled, so column 0 has no free cell below the missing ones.
    shortGrid.stack(0, 3);
    log::LogCapture cap;
    EXPECT_EQ(rules.getTopTokenInRow(shortGrid, 0), -1);
    EXPECT_EQ(cap.texts().size(), 1u);

    grid.throwOnRead = true;
    // Drops the line logged by the short grid, so the comparison below sees only the exception's
    // text.
    cap.clear();
    EXPECT_EQ(rules.getTopTokenInRow(grid, 0), -1);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"cell component missing"});
}

} // namespace
} // namespace talvine::board
