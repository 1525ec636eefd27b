// The practice hint's search against the exact solver, on positions of the benchmark files with their
// published scores; and a long search giving way to the next.
#include "board/HintSearch.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Eventually.h"
#include "SolverSample.h"
#include "rules/OpeningBook.h"
#include "rules/Position.h"
#include "rules/Solver.h"

namespace talvine::board {
namespace {

using Scored = talvine::test::ScoredPosition;

std::vector<Scored> sample() {
    return talvine::test::solverSample();
}

// The column a search finds, waited for (bounded) on the test's side.
int hintOf(HintSearch& search, const Position& position) {
    std::atomic<int> found{-2};
    search.find(position, [&found](int column) { found = column; });
    EXPECT_TRUE(test::eventually([&] { return found != -2; }, std::chrono::seconds(60)));
    return found;
}

TEST(HintSearch, FindsTheSolversBestMoveAndItKeepsTheExactScore) {
    const auto positions = sample();
    ASSERT_GE(positions.size(), 90u);
    HintSearch search;
    Solver solver(20);
    int checked = 0;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const Scored& s = positions[i];
        // The early ones take the solver long (the Solver tests score them); every third of the rest.
        if (s.moves.size() < 12 || i % 3 != 0) continue;
        const auto p = Position::fromMoves(s.moves);
        ASSERT_TRUE(p) << s.moves;
        const int hint = hintOf(search, *p);
        ASSERT_GE(hint, 0) << s.moves;
        ASSERT_TRUE(p->canPlay(hint)) << s.moves;
        // Score-optimal: the column reaches the position's published score.
        const auto scores = solver.analyse(*p);
        EXPECT_EQ(scores[hint], s.score) << s.moves << " column " << hint + 1;
        // Out of the opening book's reach the hint is the solver's own choice among equal columns.
        if (!OpeningBook::builtIn().move(*p)) {
            EXPECT_EQ(hint, solver.bestMove(*p).column) << s.moves;
        }
        ++checked;
    }
    EXPECT_GE(checked, 20);
}

TEST(HintSearch, ANewSearchStopsTheOneUnderWayWhoseAnswerNeverComes) {
    HintSearch search;
    std::mutex mutex;
    std::vector<int> answers;
    auto record = [&](int tag) {
        return [&, tag](int column) {
            std::lock_guard lock(mutex);
            answers.push_back(tag * 10 + column);
        };
    };
    // Two moves on the edge: outside the book, and minutes of search for the solver.
    search.find(*Position::fromMoves("12"), record(1));
    // An immediate win: column 4 completes the row.
    search.find(*Position::fromMoves("112233"), record(2));
    ASSERT_TRUE(test::eventually([&] {
        std::lock_guard lock(mutex);
        return !answers.empty();
    }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(answers, std::vector<int>{2 * 10 + 3});
}

TEST(HintSearch, ACancelledSearchNeverAnswersAndTheObjectCanGoMidSearch) {
    std::atomic<bool> answered{false};
    {
        HintSearch search;
        search.find(*Position::fromMoves("17"), [&answered](int) { answered = true; });
        search.cancel();
        search.find(*Position::fromMoves("12"), [&answered](int) { answered = true; });
    } // joins the thread: the search of a minute stops within a few thousand positions, or the test hangs
    EXPECT_FALSE(answered);
}

} // namespace
} // namespace talvine::board
