/*
 * Takes an immediate win if there is one, otherwise narrows the choice to columns that do not hand
 * the opponent a win next, and ranks those by a negamax search that scores its horizon with
 * evaluate. Random draws occur only when two or more such columns remain.
 */
#include "rules/MediumPlayer.h"

#include <vector>

#include "rules/Solver.h"

namespace talvine::board {

namespace {

using Mask = Position::Mask;
constexpr int Win = 1000;

// The side to move's view: its open winning cells against the opponent's, and a little for the centre.
int evaluate(const Position& p) {
    const Mask mine = p.current();
    const Mask theirs = p.current() ^ p.occupied();
    const int threats = bitboard::count(Position::winningCells(mine, p.occupied())) -
                        bitboard::count(Position::winningCells(theirs, p.occupied()));
    const Mask centre = Position::columnMask(3);
    // At most 4 * 42 + 6 = 174 in size, so no estimate outweighs a found win, worth at least 1000
    // - 41 = 959.
    return 4 * threats + bitboard::count(mine & centre) - bitboard::count(theirs & centre);
}

std::vector<int> columnsOf(Mask moves) {
    std::vector<int> out;
    for (const int column : Solver::ColumnOrder)
        if (moves & Position::columnMask(column)) out.push_back(column);
    return out;
}

} // namespace

int MediumPlayer::chooseColumn(const State& board, int letter) {
    return chooseColumn(positionFor(board, letter));
}

int MediumPlayer::chooseColumn(const Position& p) {
    for (const int column : Solver::ColumnOrder)
        if (p.canPlay(column) && p.isWinningMove(column)) return column;
    // The win check comes first because nonLosingMoves looks only at the opponent's threats and
    // could leave out a winning column.
    const std::vector<int> safe = columnsOf(p.nonLosingMoves());
    if (safe.empty()) {
        // Lost whatever it plays: any playable column.
        for (const int column : Solver::ColumnOrder)
            if (p.canPlay(column)) return column;
        return -1;
    }
    if (safe.size() == 1) return safe.front();
    if (random_.range(0, 100) < SlipPercent) return safe[std::size_t(random_.range(0, int(safe.size())))];

    std::vector<int> best;
    int bestScore = -Win - 1;
    for (const int column : safe) {
        Position child = p;
        child.play(column);
        // Each column gets the full window: with alpha at bestScore, a worse move could come back
        // equal to it and pass for a tie.
        const int score = -search(child, Depth - 1, -Win - 1, Win + 1);
        if (score > bestScore) {
            bestScore = score;
            best.clear();
        }
        if (score == bestScore) best.push_back(column);
    }
    return best[std::size_t(random_.range(0, int(best.size())))];
}

// Negamax to a fixed depth; wins and losses count more the sooner they come.
int MediumPlayer::search(const Position& p, int depth, int alpha, int beta) {
    if (p.canWinNext()) return Win - p.moves();
    const Mask safe = p.nonLosingMoves();
    // The opponent wins one stone later: with 10 stones down this gives -989, against 990 for
    // winning at once.
    if (safe == 0) return -(Win - p.moves() - 1);
    // Returning at 41 stones keeps the search off a full board, whose empty safe mask would read
    // as a loss.
    if (p.moves() >= Position::Cells - 1) return 0;
    if (depth == 0) return evaluate(p);
    for (const int column : Solver::ColumnOrder) {
        if (!(safe & Position::columnMask(column))) continue;
        Position child = p;
        child.play(column);
        const int score = -search(child, depth - 1, -beta, -alpha);
        if (score >= beta) return score;
        if (score > alpha) alpha = score;
    }
    return alpha;
}

} // namespace talvine::board
