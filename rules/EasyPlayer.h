#pragma once
// Easy: the one-ply MinMax, unchanged (its own random tie-breaks included).
#include "rules/ComputerPlayer.h"
#include "rules/MinMax.h"

namespace talvine::board {

class EasyPlayer : public ComputerPlayer {
public:
    explicit EasyPlayer(RandomSource& random) : random_(random) {}

    int chooseColumn(const State& board, int letter) override { return MinMax(letter, random_).getNextMove(board).col; }

private:
    RandomSource& random_;
};

} // namespace talvine::board
