// The solver over whole benchmark files: each iteration makes a fresh solver (its table included) and solves
// every position of the file in order, one thread, no opening book, checking every score against the file.
//   talvine_solver_bench [--data DIR] [--hard N] [benchmark flags, e.g. --benchmark_filter=L2]
// DIR holds Test_L3_R1 ... Test_L1_R3 (default: the shared benchmark data beside the repository); of the
// hard file only the first N positions are solved (40; 1000 for the whole file).
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "rules/Position.h"
#include "rules/Solver.h"

namespace {

using talvine::board::Position;
using talvine::board::Solver;

struct Line {
    Position position;
    int score;
};

std::string dataDir = TALVINE_BENCH_DATA;
int hardPositions = 40;

std::vector<Line> load(const std::string& name, int limit) {
    std::ifstream file(dataDir + "/" + name);
    std::vector<Line> lines;
    std::string moves;
    int score = 0;
    while (int(lines.size()) < limit && file >> moves >> score) {
        const auto p = Position::fromMoves(moves);
        if (!p) {
            std::cerr << name << ": not a playable position: " << moves << '\n';
            std::exit(1);
        }
        lines.push_back({*p, score});
    }
    return lines;
}

void solveFile(benchmark::State& state, const std::string& name, int limit) {
    const std::vector<Line> lines = load(name, limit);
    if (lines.empty()) {
        state.SkipWithError(("no positions in " + dataDir + "/" + name).c_str());
        return;
    }
    long wrong = 0;
    std::uint64_t nodes = 0;
    for (auto _ : state) {
        Solver solver(20);
        for (const Line& l : lines)
            if (solver.solve(l.position) != l.score) ++wrong;
        nodes = solver.nodes();
    }
    if (wrong > 0) state.SkipWithError((std::to_string(wrong) + " wrong scores").c_str());
    state.counters["positions"] = double(lines.size());
    state.counters["per_position"] = benchmark::Counter(
        double(lines.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["nodes"] = double(nodes);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--data" && i + 1 < argc)
            dataDir = argv[++i];
        else if (arg == "--hard" && i + 1 < argc)
            hardPositions = std::atoi(argv[++i]);
        else
            rest.push_back(argv[i]);
    }
    for (const char* name : {"Test_L3_R1", "Test_L2_R1", "Test_L2_R2", "Test_L1_R1", "Test_L1_R2"})
        benchmark::RegisterBenchmark(name, solveFile, std::string(name), 1000)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    benchmark::RegisterBenchmark("Test_L1_R3", solveFile, std::string("Test_L1_R3"), hardPositions)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    int count = int(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
