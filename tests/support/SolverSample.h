#pragma once
// The solver tests' positions: a sample of the six benchmark files, every stage and difficulty, each with
// its published score (tests/rules/solver-sample.txt).
#include <fstream>
#include <string>
#include <vector>

namespace talvine::test {

struct ScoredPosition {
    std::string moves;
    int score;
};

inline std::vector<ScoredPosition> solverSample() {
    std::ifstream file(std::string(TALVINE_SOURCE_DIR) + "/tests/rules/solver-sample.txt");
    std::vector<ScoredPosition> out;
    std::string moves;
    int score = 0;
    while (file >> moves >> score) out.push_back({moves, score});
    return out;
}

} // namespace talvine::test
