#pragma once
// Medium: takes a win, blocks the opponent's, never plays under an opponent's winning cell, and otherwise
// looks a few moves ahead for the move that builds the most threats. Now and then it slips like a person
// and plays some other safe move without looking ahead. Its random draws come from the source it is given.
#include "rules/ComputerPlayer.h"

namespace talvine::board {

class MediumPlayer : public ComputerPlayer {
public:
    static constexpr int Depth = 6;        // plies looked ahead
    static constexpr int SlipPercent = 15; // share of free choices played without looking ahead

    // random must outlive the player.
    explicit MediumPlayer(RandomSource& random) : random_(random) {}

    int chooseColumn(const State& board, int letter) override;
    int chooseColumn(const Position& position);

private:
    int search(const Position& position, int depth, int alpha, int beta);

    RandomSource& random_;
};

} // namespace talvine::board
