#pragma once
// Hard: perfect play. The opening book answers the first moves; later the solver finds a column that keeps
// the exact score (its table is kept from move to move, so a game's later searches are quick).
#include "rules/ComputerPlayer.h"
#include "rules/OpeningBook.h"
#include "rules/Solver.h"

namespace talvine::board {

class HardPlayer : public ComputerPlayer {
public:
    static constexpr int TableBits = 20; // 8 MiB

    HardPlayer();
    explicit HardPlayer(const OpeningBook& book);

    int chooseColumn(const State& board, int letter) override;
    int chooseColumn(const Position& position);
    // Stops a search under way from another thread (Solver::stopWhen).
    void stopWhen(const std::atomic<bool>* flag) { solver_.stopWhen(flag); }

private:
    const OpeningBook& book_;
    Solver solver_{TableBits};
};

} // namespace talvine::board
