// The arena's once-a-second matchmaking pass at one stake: N players waiting alone at ratings drawn around
// 1500, with bands just opened or widened by a minute; "pairs" is how many it brings together.
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "arena/Matchmaking.h"
#include "arena/Settings.h"

namespace {

using talvine::arena::Matchmaking;
using talvine::arena::WaitingPlayer;

void pass(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const talvine::arena::Settings settings;
    const Matchmaking matchmaking(settings);
    std::mt19937 random(7);
    std::normal_distribution<double> rating(1500, 300);
    std::vector<WaitingPlayer> waiting;
    for (std::size_t i = 0; i < n; ++i)
        waiting.push_back({"room", static_cast<std::int64_t>(i + 1), static_cast<int>(rating(random)), 0});
    const talvine::server::Millis now = state.range(1) * 1000;
    std::size_t pairs = 0;
    for (auto _ : state) {
        auto found = matchmaking.pairs(waiting, now);
        pairs = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["pairs"] = static_cast<double>(pairs);
}
BENCHMARK(pass)->ArgsProduct({{10, 100, 1000}, {0, 60}})->Unit(benchmark::kMicrosecond);

} // namespace
