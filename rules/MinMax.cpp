#include "rules/MinMax.h"

#include <stdexcept>

#include "rules/Bitboard.h"

namespace talvine::board {

namespace {

using bitboard::Mask;

int scoreOf(Mask x, Mask o) {
    const int letter = bitboard::firstLineLetter(x, o);
    const int win = letter == 0 ? 0 : (letter == State::X ? -90 : 90);
    return win + bitboard::patternScore(x, o);
}

// Score of the position after letter drops into col at row; the record itself is left alone.
int scoreAfterDrop(Mask x, Mask o, int row, int col, int letter) {
    const Mask b = bitboard::bit(row, col);
    return letter == State::X ? scoreOf(x | b, o) : scoreOf(x, o | b);
}

// An equal score takes over on a fair coin, so equally good columns are all played.
bool replaces(RandomSource& random, int v, int best, bool higherWins) {
    if (v == best) return random.range(0, 2) == 0;
    return higherWins ? v > best : v < best;
}

} // namespace

MinMax::MinMax(int letter, RandomSource& random) : computerLetter(letter), random_(random) {
    if (letter != State::X && letter != State::O) throw std::invalid_argument("the computer plays X or O");
}

GamePlay MinMax::max(State board, int depth) const {
    return search(board, depth, true);
}

GamePlay MinMax::min(State board, int depth) const {
    return search(board, depth, false);
}

GamePlay MinMax::search(State& board, int depth, bool maximising) const {
    if (board.checkGameOver() || depth == maxDepth)
        return GamePlay::possibleMove(board.lastMove.row, board.lastMove.col, board.utilityFunction());
    GamePlay best = GamePlay::moveToCompare(maximising ? -9999999 : 999999999);
    for (const State& child : board.getChildren(maximising ? computerLetter : State::X)) {
        const int v = maximising ? min(child, depth + 1).value : max(child, depth + 1).value;
        if (replaces(random_, v, best.value, maximising))
            best = GamePlay::possibleMove(child.lastMove.row, child.lastMove.col, v);
    }
    return best;
}

GamePlay MinMax::getNextMove(const State& board) const {
    const Mask x = board.x_;
    const Mask o = board.o_;
    const Mask occupied = x | o;
    if (occupied == bitboard::BoardMask) return GamePlay::possibleMove(-1, -1, scoreOf(x, o));
    // Deeper searches and finished games take the general path; one ply runs on the masks without copies.
    if (maxDepth != 1 || bitboard::firstLineLetter(x, o) != 0) return max(State::boardWithExpansion(board), 0);
    // The parent holds no line, so a drop can only make a line of its own letter, and the other letter's
    // windows are the same in every child.
    const bool dropsO = computerLetter == State::O;
    const Mask own = dropsO ? o : x;
    const int unchanged = dropsO ? bitboard::xWindows(x) : bitboard::oWindows(o);
    GamePlay best = GamePlay::moveToCompare(-9999999);
    RandomSource& random = random_; // read once: the member is read again after every draw otherwise
    for (int col = 0; col < State::Columns; ++col) {
        const int row = bitboard::lowestFreeRow(occupied, col);
        if (row < 0) continue;
        const Mask child = own | bitboard::bit(row, col);
        const int line = bitboard::hasFour(child) ? (dropsO ? 90 : -90) : 0;
        const int v = unchanged + line + (dropsO ? bitboard::oWindows(child) : bitboard::xWindows(child));
        if (replaces(random, v, best.value, true)) best = GamePlay::possibleMove(row, col, v);
    }
    return best;
}

std::array<std::optional<int>, State::Columns> MinMax::columnScores(const State& board) const {
    std::array<std::optional<int>, State::Columns> scores;
    for (int col = 0; col < State::Columns; ++col) {
        const int row = bitboard::lowestFreeRow(board.x_ | board.o_, col);
        if (row >= 0) scores[col] = scoreAfterDrop(board.x_, board.o_, row, col, computerLetter);
    }
    return scores;
}

} // namespace talvine::board
