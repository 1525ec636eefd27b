/*
 * Creates the opponent for a level and turns a State record into the mask-based Position that the
 * Medium and Hard players work on.
 */
#include "rules/ComputerPlayer.h"

#include "rules/Bitboard.h"
#include "rules/EasyPlayer.h"
#include "rules/HardPlayer.h"
#include "rules/MediumPlayer.h"

namespace talvine::board {

std::unique_ptr<ComputerPlayer> ComputerPlayer::make(ComputerLevel level, RandomSource& random) {
    switch (level) {
    case ComputerLevel::Medium:
        return std::make_unique<MediumPlayer>(random);
    case ComputerLevel::Hard:
        return std::make_unique<HardPlayer>();
    case ComputerLevel::Easy:
        break;
    }
    // Easy breaks out to here, so a value outside the three cases also gets an Easy player.
    return std::make_unique<EasyPlayer>(random);
}

Position positionFor(const State& board, int letter) {
    Position::Mask mine = 0;
    Position::Mask theirs = 0;
    for (int row = 0; row < State::Rows; ++row)
        for (int col = 0; col < State::Columns; ++col) {
            const int cell = board.gameBoard(row, col);
            // Any stone that is not letter's goes to theirs, so empty cells must be skipped first.
            if (cell == State::EMPTY) continue;
            (cell == letter ? mine : theirs) |= bitboard::bit(row, col);
        }
    return Position::fromStones(mine, theirs);
}

} // namespace talvine::board
