#pragma once
// The computer player: a one-ply minimax search over State, equal scores broken at random.
#include <array>
#include <optional>

#include "rules/GamePlay.h"
#include "rules/RandomSource.h"
#include "rules/State.h"

namespace talvine::board {

class MinMax {
public:
    // The computer plays letter (X or O; anything else throws std::invalid_argument) and breaks ties with
    // draws from random, which must outlive it.
    MinMax(int letter, RandomSource& random);

    // The computer's move on board: the best-scoring drop (row, col, score); (-1, -1, score) when no column is
    // playable. Allocation-free; same result and the same random draws as max(copy of board, 0).
    GamePlay getNextMove(const State& board) const;
    // The maximising half of the search: tries computerLetter in every playable column.
    GamePlay max(State board, int depth) const;
    // The minimising half of the search: tries X in every playable column.
    GamePlay min(State board, int depth) const;
    // For each column, the score after computerLetter drops there; empty where the column is full.
    std::array<std::optional<int>, State::Columns> columnScores(const State& board) const;

    int maxDepth = 1;
    int computerLetter;

private:
    GamePlay search(State& board, int depth, bool maximising) const;

    RandomSource& random_;
};

} // namespace talvine::board
