// One computer move (getNextMove) on an opening, a middle-game and a nearly full position.
#include <array>
#include <cstdlib>

#include <benchmark/benchmark.h>

#include "rules/MinMax.h"
#include "rules/SeededRandom.h"
#include "rules/State.h"

namespace {

using namespace talvine;

// A full board without any line of four; filling part of it never ends the game.
constexpr std::array<const char*, 6> DrawnBoard = {"XXXOXXX", "XXXOXXX", "OOOXOOO", "OOOXOOO", "XXXOXXX", "XXXOXXX"};

board::State positionWithHeights(const std::array<int, 7>& heights) {
    board::State s;
    for (int col = 0; col < 7; ++col)
        for (int h = 0; h < heights[col]; ++h)
            s.makeMove(col, DrawnBoard[5 - h][col] == 'X' ? board::State::X : board::State::O);
    if (s.checkGameOver()) std::abort();
    return s;
}

void computerMove(benchmark::State& bench, const std::array<int, 7>& heights) {
    const board::State position = positionWithHeights(heights);
    board::SeededRandom random(1);
    const board::MinMax computer(board::State::O, random);
    for (auto _ : bench) benchmark::DoNotOptimize(computer.getNextMove(position));
}

void generalSearch(benchmark::State& bench, const std::array<int, 7>& heights) {
    const board::State position = positionWithHeights(heights);
    board::SeededRandom random(1);
    const board::MinMax computer(board::State::O, random);
    for (auto _ : bench) benchmark::DoNotOptimize(computer.max(board::State::boardWithExpansion(position), 0));
}

constexpr std::array<int, 7> Opening = {0, 0, 0, 1, 0, 0, 0};
constexpr std::array<int, 7> MiddleGame = {2, 3, 4, 5, 3, 2, 1};
constexpr std::array<int, 7> NearlyFull = {6, 5, 6, 5, 6, 6, 4};

} // namespace

BENCHMARK_CAPTURE(computerMove, opening, Opening);
BENCHMARK_CAPTURE(computerMove, middleGame, MiddleGame);
BENCHMARK_CAPTURE(computerMove, nearlyFull, NearlyFull);
// The same search through State copies and child lists, for comparison.
BENCHMARK_CAPTURE(generalSearch, middleGame, MiddleGame);
