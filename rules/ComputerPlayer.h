#pragma once
// A computer opponent of the practice game at one level: given the game record and the letter it plays,
// the column it drops into. The record is never changed.
#include <memory>

#include "rules/ComputerLevel.h"
#include "rules/Position.h"
#include "rules/RandomSource.h"
#include "rules/State.h"

namespace talvine::board {

class ComputerPlayer {
public:
    virtual ~ComputerPlayer() = default;
    // The column letter plays on board (a game not over); -1 when no column is playable.
    virtual int chooseColumn(const State& board, int letter) = 0;

    // The player of level; Easy and Medium draw their random choices from random, which must outlive it.
    static std::unique_ptr<ComputerPlayer> make(ComputerLevel level, RandomSource& random);
};

// The record seen from letter, the side to move.
Position positionFor(const State& board, int letter);

} // namespace talvine::board
