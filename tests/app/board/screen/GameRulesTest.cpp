// Landing rows on the on-screen grid, read from the game record.
#include "board/GameRules.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/log/Log.h"

namespace talvine::board {
namespace {

TEST(GameRules, LandingRowIsTheNumberOfTokensInTheColumn) {
    const GameRules rules(6, 7);
    State record;
    log::LogCapture cap;
    for (int tokens = 0; tokens < 6; ++tokens) {
        EXPECT_EQ(rules.getTopTokenInRow(record, 2), tokens) << tokens << " tokens";
        record.makeMove(2, tokens % 2 ? State::O : State::X);
    }
    EXPECT_EQ(rules.getTopTokenInRow(record, 3), 0);
    EXPECT_TRUE(cap.texts().empty());

    EXPECT_EQ(rules.getTopTokenInRow(record, 2), -1);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"The column 3 is full. Select another column."});
}

TEST(GameRules, ColumnsAndRowsOffTheGridYieldMinusOneWithOneLogLine) {
    const GameRules rules(6, 7);
    const State record;
    for (int column : {-1, 7, 1000}) {
        log::LogCapture cap;
        EXPECT_EQ(rules.getTopTokenInRow(record, column), -1) << column;
        EXPECT_EQ(cap.texts().size(), 1u) << column;
    }

    // A grid wider or lower than the record: the record's column 7 does not exist, its bottom row is not
    // on a grid of three rows.
    const GameRules wide(6, 8);
    log::LogCapture cap;
    EXPECT_EQ(wide.getTopTokenInRow(record, 7), -1);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"column 7 is outside 0..6"});
    cap.clear();
    EXPECT_EQ(GameRules(3, 7).getTopTokenInRow(record, 0), -1);
    EXPECT_EQ(cap.texts().size(), 1u);
}

} // namespace
} // namespace talvine::board
