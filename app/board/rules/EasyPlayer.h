#pragma once
// Easy: the one-ply MinMax, unchanged (its own random tie-breaks included).
#include "board/rules/ComputerPlayer.h"
#include "board/rules/MinMax.h"

namespace talvine::board {

class EasyPlayer : public ComputerPlayer {
public:
    int chooseColumn(const State& board, int letter) override { return MinMax(letter).getNextMove(board).col; }
};

} // namespace talvine::board
