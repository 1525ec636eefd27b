/*
 * Checks how the computer picks a column: each playable drop is scored by the position it leads
 * to, and equal scores are settled by random draws. Boards drawn as text become a State, which a
 * MinMax built with a letter and a random source turns into a move. Seeds are fixed so that
 * failures repeat. The quick path of getNextMove must agree with the general search in both its
 * moves and its draws.
 */
#include "rules/MinMax.h"

#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "BoardPicture.h"
#include "rules/SeededRandom.h"

namespace talvine::board {
namespace {

using test::boardFrom;
using test::O;
using test::X;

TEST(MinMax, CompletesFourWheneverItCan) {
    const State s = boardFrom({".......", ".......", ".......", ".......", "XXX....", "OOO...."});
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        SeededRandom random(seed);
        const MinMax computer(O, random);
        const GamePlay move = computer.getNextMove(s);
        EXPECT_EQ(move.col, 3);
        EXPECT_EQ(move.row, 5);
        // O ends with one four, two threes and three pairs, X with one three and two pairs: 90 +
        // 10 + 3 - 10 - 8 = 85.
        EXPECT_EQ(move.value, 90 + 5 * 2 + 3 - 10 * 1 - 4 * 2);
    }
}

TEST(MinMax, LooksOnlyAtItsOwnLinesSoAThreatGoesUnblocked) {
    // X wins next in column 3; O's own vertical triple in column 6 scores higher than the block.
    const State s = boardFrom({".......", ".......", ".......", ".......", "......O", "XXX...O"});
    SeededRandom random(7);
    const MinMax computer(O, random);
    // Column 6 extends two O stones to three, while a drop in column 3 touches no O stone.
    EXPECT_EQ(computer.getNextMove(s).col, 6);
    const auto scores = computer.columnScores(s);
    EXPECT_LT(*scores[3], *scores[6]);
}

TEST(MinMax, EqualScoresSpreadOverTheTiedColumns) {
    const State fresh; // every drop scores 0
    SeededRandom random(5);
    const MinMax computer(O, random);
    // The first tied column survives six coin flips, so it comes up one time in 64.
    std::set<int> seen;
    for (int i = 0; i < 1000; ++i) seen.insert(computer.getNextMove(fresh).col);
    EXPECT_EQ(seen.size(), 7u);

    // The same seed plays the same columns, move after move.
    SeededRandom first(99), second(99);
    // Each player needs its own source; sharing one would interleave their draws.
    const MinMax one(O, first), other(O, second);
    std::vector<int> columns, again;
    for (int i = 0; i < 20; ++i) {
        columns.push_back(one.getNextMove(fresh).col);
        again.push_back(other.getNextMove(fresh).col);
    }
    EXPECT_EQ(columns, again);
    // Without this, a player stuck on one column would pass the comparison above.
    EXPECT_GT(std::set<int>(columns.begin(), columns.end()).size(), 1u);
}

TEST(MinMax, FastMoveMatchesTheGeneralSearch) {
    std::mt19937 rng(42);
    int compared = 0;
    for (int round = 0; round < 2000; ++round) {
        State s;
        // Up to 39 drops with random letters; those into full columns are skipped.
        const int fill = round % 40;
        for (int i = 0; i < fill; ++i) {
            const int col = static_cast<int>(rng() % 7);
            if (s.isValidMove(col)) s.makeMove(col, rng() % 2 ? X : O);
        }
        // The check runs on a copy, so both searches get s as it was built.
        State probe = s;
        if (probe.checkGameOver()) continue;
        // Two sources with one seed: both paths must make the same draws in the same order.
        SeededRandom fastDraws(round), generalDraws(round);
        const int letter = round % 3 ? O : X;
        const GamePlay fast = MinMax(letter, fastDraws).getNextMove(s);
        const GamePlay general = MinMax(letter, generalDraws).max(State::boardWithExpansion(s), 0);
        ASSERT_EQ(fast, general) << "round " << round;
        ++compared;
    }
    // Finished boards are skipped, so this guards against a pass with hardly anything compared.
    EXPECT_GT(compared, 500);
}

TEST(MinMax, ScoresAreTheChildPositionsUtility) {
    State s = boardFrom({"O......", "X......", "O......", "X..O...", "O..XX..", "X..OXO."});
    SeededRandom random(1);
    const MinMax computer(O, random);
    const auto scores = computer.columnScores(s);
    // Column 0 is full, so it has no score.
    EXPECT_FALSE(scores[0].has_value());
    for (State child : s.getChildren(O)) EXPECT_EQ(scores[child.lastMove.col], child.utilityFunction());
}

TEST(MinMax, MinimisingHalfPlaysTheUsersBestDrop) {
    const State s = boardFrom({".......", ".......", ".......", ".......", ".......", "XXX.OO."});
    SeededRandom random(1);
    const MinMax computer(O, random);
    const GamePlay reply = computer.min(s, 0);
    EXPECT_EQ(reply.col, 3);
    // X completes four: -90 - 20 - 12, plus 1 for O's pair, makes -121.
    EXPECT_EQ(reply.value, -90 - 10 * 2 - 4 * 3 + 1);
}

TEST(MinMax, NoPlayableColumnGivesNoMove) {
    const State full = boardFrom({"XXXOXXX", "XXXOXXX", "OOOXOOO", "OOOXOOO", "XXXOXXX", "XXXOXXX"});
    SeededRandom random(1);
    const GamePlay move = MinMax(O, random).getNextMove(full);
    // Callers must check for -1 before dropping a stone.
    EXPECT_EQ(move.row, -1);
    EXPECT_EQ(move.col, -1);
}

} // namespace
} // namespace talvine::board
