/*
 * Holds the solver to a sample of move strings with known scores: solve(), bestMove() and
 * analyse() must agree with the list on each position tried. Move strings count columns from 1,
 * while bestMove() and analyse() count them from 0. The last tests cover Position itself,
 * including the strings that fromMoves() must refuse.
 */
#include "rules/Solver.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SolverSample.h"
#include "rules/Position.h"

namespace talvine::board {
namespace {

using Scored = talvine::test::ScoredPosition;

std::vector<Scored> sample() {
    return talvine::test::solverSample();
}

TEST(Solver, ScoresTheBenchmarkSample) {
    const auto positions = sample();
    // Without this floor a sample that came back empty would let the loop pass with nothing
    // checked.
    ASSERT_GE(positions.size(), 90u);
    Solver solver(18);
    for (const Scored& s : positions) {
        const auto p = Position::fromMoves(s.moves);
        ASSERT_TRUE(p) << s.moves;
        EXPECT_EQ(solver.solve(*p), s.score) << s.moves;
    }
}

TEST(Solver, TheTableGivesTheSameScoresWhenKeptOrFresh) {
    // Bounds stored for one position stay true for the next, and a table of any size agrees.
    const auto positions = sample();
    Solver kept(12);
    Solver fresh(20);
    for (std::size_t i = 0; i < positions.size(); i += 7) {
        const auto p = Position::fromMoves(positions[i].moves);
        // fresh is reset before each position, while kept carries its table through the whole
        // loop, so a stored bound that misleads a later solve shows up as a wrong score.
        fresh.reset();
        EXPECT_EQ(kept.solve(*p), positions[i].score) << positions[i].moves;
        EXPECT_EQ(fresh.solve(*p), positions[i].score) << positions[i].moves;
    }
}

TEST(Solver, BestMoveReachesTheScoreAndAnalysisAgrees) {
    Solver solver(18);
    const auto positions = sample();
    for (std::size_t i = 0; i < positions.size(); i += 5) {
        const auto p = Position::fromMoves(positions[i].moves);
        const auto best = solver.bestMove(*p);
        EXPECT_EQ(best.score, positions[i].score) << positions[i].moves;
        const auto scores = solver.analyse(*p);
        ASSERT_TRUE(scores[best.column]) << positions[i].moves;
        EXPECT_EQ(*scores[best.column], positions[i].score) << positions[i].moves;
        // A column has a score exactly when it can be played, and none may exceed the position's
        // own score, which is the best over all columns.
        for (int c = 0; c < Position::Width; ++c) {
            EXPECT_EQ(scores[c].has_value(), p->canPlay(c));
            if (scores[c]) {
                EXPECT_LE(*scores[c], positions[i].score) << positions[i].moves << " column " << c;
            }
        }
    }
}

TEST(Solver, EndsOfTheGame) {
    Solver solver(12);
    struct Case {
        const char* moves;
        int score;
        int best; // column counted from 0
    };
    // In the second case seven stones are down, so the second player moves; its fourth stone in
    // column 2 (index 1) wins, again 22 - 4 = 18.
    for (const Case& c : {
             Case{"112233", 18, 3},  // four in the bottom row at once: 22 - 4 stones
             Case{"1212124", 18, 1}, // the second player completes its own column first
         }) {
        const auto p = Position::fromMoves(c.moves);
        ASSERT_TRUE(p) << c.moves;
        const auto best = solver.bestMove(*p);
        EXPECT_EQ(best.column, c.best) << c.moves;
        EXPECT_EQ(best.score, c.score) << c.moves;
        EXPECT_EQ(solver.solve(*p), c.score) << c.moves;
    }
}

TEST(Position, RefusesWhatIsNotAPlayablePosition) {
    // Refused in turn: two columns outside 1 to 7, a letter, a seventh stone in a six-high column,
    // a game its last move has already won, and a space.
    for (const char* moves : {"8", "0", "4a", "4444444", "1212121", "1 2"})
        EXPECT_FALSE(Position::fromMoves(moves)) << moves;
    const auto p = Position::fromMoves("444");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->moves(), 3);
    EXPECT_EQ(p->mirrorKey(), Position::fromMoves("444")->key()); // the centre column is its own mirror
    EXPECT_EQ(Position::fromMoves("12")->mirrorKey(), Position::fromMoves("76")->key());
}

TEST(Position, FromStonesMatchesTheMovesPlayed) {
    const auto played = Position::fromMoves("4453");
    ASSERT_TRUE(played);
    // XOR takes the current player's stones out of the occupied cells and leaves the opponent's.
    const Position built = Position::fromStones(played->current(), played->current() ^ played->occupied());
    EXPECT_EQ(built.key(), played->key());
    EXPECT_EQ(built.moves(), 4);
}

} // namespace
} // namespace talvine::board
