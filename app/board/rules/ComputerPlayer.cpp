/*
 * Creates the player for a level and translates the game record into the form the searching
 * players use. make hands ownership to the caller. positionFor is what MediumPlayer and HardPlayer
 * call first, while EasyPlayer works on the record directly.
 */
#include "board/rules/ComputerPlayer.h"

#include "board/rules/EasyPlayer.h"
#include "board/rules/HardPlayer.h"
#include "board/rules/MediumPlayer.h"
#include "rules/Bitboard.h"

namespace talvine::board {

std::unique_ptr<ComputerPlayer> ComputerPlayer::make(ComputerLevel level) {
    switch (level) {
    case ComputerLevel::Medium:
        return std::make_unique<MediumPlayer>();
    case ComputerLevel::Hard:
        return std::make_unique<HardPlayer>();
    case ComputerLevel::Easy:
        break;
    }
    return std::make_unique<EasyPlayer>();
}

// Sorts the stones by owner instead of by letter: if letter is O, the O stones become mine and the
// X stones theirs. The result is right only when letter is really the one to move.
Position positionFor(const State& board, int letter) {
    Position::Mask mine = 0;
    Position::Mask theirs = 0;
    for (int row = 0; row < State::Rows; ++row)
        for (int col = 0; col < State::Columns; ++col) {
            const int cell = board.gameBoard(row, col);
            if (cell == State::EMPTY) continue;
            (cell == letter ? mine : theirs) |= bitboard::bit(row, col);
        }
    return Position::fromStones(mine, theirs);
}

} // namespace talvine::board
