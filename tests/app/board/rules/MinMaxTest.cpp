/*
 * Tests the computer's one-move search: the column it picks, the score each column gets, and the
 * random choice between equal scores. Boards come from text pictures or from random drops. Ties
 * draw on the shared random generator, so a test that needs a repeatable choice seeds it just
 * before asking for a move.
 */
#include "board/rules/MinMax.h"

#include "BoardPicture.h"
#include "platform/random/Random.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace talvine::board {
namespace {

using test::boardFrom;
constexpr int X = State::X;
constexpr int O = State::O;

TEST(MinMax, CompletesFourWheneverItCan) {
    const State s = boardFrom({".......", ".......", ".......", ".......", "XXX....", "OOO...."});
    const MinMax computer(O);
    // Twenty seeds show that the winning drop does not depend on the tie-break.
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        random::seed(seed);
        const GamePlay move = computer.getNextMove(s);
        EXPECT_EQ(move.col, 3);
        // Rows count from the top here, so 5 is the bottom row, where O's three tokens lie.
        EXPECT_EQ(move.row, 5);
        // Adds up to 90 + 10 + 3 - 10 - 8 = 85.
        EXPECT_EQ(move.value, 90 + 5 * 2 + 3 - 10 * 1 - 4 * 2);
    }
}

TEST(MinMax, LooksOnlyAtItsOwnLinesSoAThreatGoesUnblocked) {
    // X wins next in column 3; O's own vertical triple in column 6 scores higher than the block.
    const State s = boardFrom({".......", ".......", ".......", ".......", "......O", "XXX...O"});
    const MinMax computer(O);
    random::seed(7);
    EXPECT_EQ(computer.getNextMove(s).col, 6);
    const auto scores = computer.columnScores(s);
    EXPECT_LT(*scores[3], *scores[6]);
}

TEST(MinMax, EqualScoresSpreadOverTheTiedColumns) {
    const State fresh; // every drop scores 0
    const MinMax computer(O);
    // The first tied column survives six coin flips, so it comes up one time in 64.
    random::seed(5);
    std::set<int> seen;
    // At one in 64, the rarest column is expected about 15 times in 1000 draws, so a miss would be
    // very unlikely.
    for (int i = 0; i < 1000; ++i) seen.insert(computer.getNextMove(fresh).col);
    EXPECT_EQ(seen.size(), 7u);

    // Seeded, the choice repeats.
    random::seed(99);
    const int first = computer.getNextMove(fresh).col;
    random::seed(99);
    EXPECT_EQ(computer.getNextMove(fresh).col, first);
}

TEST(MinMax, FastMoveMatchesTheGeneralSearch) {
    std::mt19937 rng(42);
    int compared = 0;
    for (int round = 0; round < 2000; ++round) {
        State s;
        // Rounds try 0 to 39 drops with random letters, not alternating turns, and skip full
        // columns, so boards range from empty to crowded.
        const int fill = round % 40;
        for (int i = 0; i < fill; ++i) {
            const int col = static_cast<int>(rng() % 7);
            if (s.isValidMove(col)) s.makeMove(col, rng() % 2 ? X : O);
        }
        // The game-over check runs on a copy, so both searches below get s as it was filled.
        State probe = s;
        if (probe.checkGameOver()) continue;
        const MinMax computer(round % 3 ? O : X);
        random::seed(round);
        const GamePlay fast = computer.getNextMove(s);
        // Seeded again with the same number, because the first search may have used up random
        // draws and ties would then fall differently.
        random::seed(round);
        const GamePlay general = computer.max(State::boardWithExpansion(s), 0);
        ASSERT_EQ(fast, general) << "round " << round;
        ++compared;
    }
    // Rounds that are already won are skipped, so this makes sure enough boards were really
    // compared.
    EXPECT_GT(compared, 500);
}

TEST(MinMax, ScoresAreTheChildPositionsUtility) {
    State s = boardFrom({"O......", "X......", "O......", "X..O...", "O..XX..", "X..OXO."});
    const MinMax computer(O);
    const auto scores = computer.columnScores(s);
    // Column 0 is filled to the top row, so it has no score at all rather than a low one.
    EXPECT_FALSE(scores[0].has_value());
    for (State child : s.getChildren(O)) EXPECT_EQ(scores[child.lastMove.col], child.utilityFunction());
}

TEST(MinMax, MinimisingHalfPlaysTheUsersBestDrop) {
    const State s = boardFrom({".......", ".......", ".......", ".......", ".......", "XXX.OO."});
    const MinMax computer(O);
    // The computer is O, so min() moves for X, who completes the bottom row in column 3. The value
    // is -90 - 20 - 12 + 1 = -121, and a win for X comes out negative.
    const GamePlay reply = computer.min(s, 0);
    EXPECT_EQ(reply.col, 3);
    EXPECT_EQ(reply.value, -90 - 10 * 2 - 4 * 3 + 1);
}

TEST(MinMax, NoPlayableColumnGivesNoMove) {
    // All 42 cells are taken with no four in a row, so the missing move comes from the full board
    // and not from a win.
    const State full = boardFrom({"XXXOXXX", "XXXOXXX", "OOOXOOO", "OOOXOOO", "XXXOXXX", "XXXOXXX"});
    const GamePlay move = MinMax(O).getNextMove(full);
    EXPECT_EQ(move.row, -1);
    EXPECT_EQ(move.col, -1);
}

} // namespace
} // namespace talvine::board
