// Move times of the practice computer at each level in the early game, where a search is dearest: seeded games
// against a random player, Medium and Hard, each side starting half of them. Reported per level: the 50th and
// 95th percentile and the slowest move (milliseconds) of the computer's moves with fewer than 14 stones on the
// board (the opening book's reach) and with 14 to 19 stones (the first searched moves), and over the game; and
// the computer's wins, losses and draws.
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "rules/ComputerPlayer.h"
#include "rules/HardPlayer.h"
#include "rules/MediumPlayer.h"
#include "rules/SeededRandom.h"
#include "rules/State.h"

namespace {

using namespace talvine::board;

// A stand-in for a careless person: any playable column.
class RandomPlayer : public ComputerPlayer {
public:
    explicit RandomPlayer(RandomSource& random) : random_(random) {}

    int chooseColumn(const State& board, int) override {
        for (;;) {
            const int col = random_.range(0, State::Columns);
            if (board.isValidMove(col)) return col;
        }
    }

private:
    RandomSource& random_;
};

struct Times {
    std::vector<double> opening, next, all; // milliseconds
    int wins = 0, losses = 0, draws = 0;    // of the computer
};

void playGames(ComputerPlayer& computer, ComputerPlayer& person, int games, Times& times) {
    for (int g = 0; g < games; ++g) {
        State board;
        int letter = g % 2 == 0 ? State::X : State::O; // X, the person, starts every other game
        int stones = 0;
        while (!board.checkGameOver()) {
            int col = 0;
            if (letter == State::O) {
                const auto started = std::chrono::steady_clock::now();
                col = computer.chooseColumn(board, State::O);
                const double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
                if (stones < 14)
                    times.opening.push_back(ms);
                else if (stones < 20)
                    times.next.push_back(ms);
                times.all.push_back(ms);
            } else {
                col = person.chooseColumn(board, State::X);
            }
            board.makeMove(col, letter);
            letter = -letter;
            ++stones;
        }
        (board.winner == State::O ? times.wins : board.winner == State::X ? times.losses : times.draws)++;
    }
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

void levelMoves(benchmark::State& state, ComputerLevel level) {
    Times times;
    for (auto _ : state) {
        SeededRandom draws(42); // every player draws from it, so each run plays the same games
        const auto computer = ComputerPlayer::make(level, draws);
        RandomPlayer random(draws);
        MediumPlayer medium(draws);
        HardPlayer hard;
        for (ComputerPlayer* person : std::initializer_list<ComputerPlayer*>{&random, &medium, &hard})
            playGames(*computer, *person, 40, times);
    }
    state.counters["opening_moves"] = double(times.opening.size());
    state.counters["opening_p50_ms"] = percentile(times.opening, 0.50);
    state.counters["opening_p95_ms"] = percentile(times.opening, 0.95);
    state.counters["opening_max_ms"] = percentile(times.opening, 1.0);
    state.counters["next_p95_ms"] = percentile(times.next, 0.95);
    state.counters["next_max_ms"] = percentile(times.next, 1.0);
    state.counters["game_p95_ms"] = percentile(times.all, 0.95);
    state.counters["game_max_ms"] = percentile(times.all, 1.0);
    state.counters["won"] = times.wins;
    state.counters["lost"] = times.losses;
    state.counters["drawn"] = times.draws;
}

} // namespace

BENCHMARK_CAPTURE(levelMoves, easy, ComputerLevel::Easy)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(levelMoves, medium, ComputerLevel::Medium)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(levelMoves, hard, ComputerLevel::Hard)->Iterations(1)->Unit(benchmark::kMillisecond);
