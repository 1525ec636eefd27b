/*
 * Asks the opening book first and searches with the solver only when the book has no move.
 */
#include "rules/HardPlayer.h"

namespace talvine::board {

HardPlayer::HardPlayer() : HardPlayer(OpeningBook::builtIn()) {}

// book is held by reference and must outlive the player.
HardPlayer::HardPlayer(const OpeningBook& book) : book_(book) {}

int HardPlayer::chooseColumn(const State& board, int letter) {
    return chooseColumn(positionFor(board, letter));
}

int HardPlayer::chooseColumn(const Position& position) {
    if (const auto column = book_.move(position)) return *column;
    return solver_.bestMove(position).column;
}

} // namespace talvine::board
