#pragma once
// A 7 x 6 position for the solver, seen from the side to move: one mask of that side's stones and one of
// all stones. Bit of (column, height from the bottom) = column * 7 + height, the layout of rules/Bitboard.h,
// so every column keeps a clear guard bit above its six cells and shifted masks never wrap.
#include <cstdint>
#include <optional>
#include <string_view>

#include "rules/Bitboard.h"

namespace talvine::board {

class Position {
public:
    using Mask = std::uint64_t;
    static constexpr int Width = 7;
    static constexpr int Height = 6;
    static constexpr int Cells = Width * Height;
    // Scores lie in [MinScore, MaxScore]: 22 minus the winner's stone count, from the side to move.
    static constexpr int MinScore = -(Cells / 2) + 3;
    static constexpr int MaxScore = (Cells + 1) / 2 - 3;

    Position() = default;

    // The position after the columns of moves (digits '1' to '7', first player first); nothing when a move is
    // not a column, goes into a full column, or is played after a line of four was completed.
    static std::optional<Position> fromMoves(std::string_view moves);
    // The position with the stones mine (of the side to move) and theirs, as masks in the rules/Bitboard.h
    // layout; the caller makes sure they form a position of the game (stones stacked, counts one apart at most).
    static Position fromStones(Mask mine, Mask theirs);

    bool canPlay(int column) const { return (mask_ & topCell(column)) == 0; }
    void play(int column) { playMove((mask_ + bottomCell(column)) & columnMask(column)); }
    // Plays a move given as its single bit (one of possible()).
    void playMove(Mask move) {
        current_ ^= mask_;
        mask_ |= move;
        ++moves_;
    }

    // Whether the side to move completes four by dropping into column (which must be playable).
    bool isWinningMove(int column) const { return (winningCells() & possible() & columnMask(column)) != 0; }
    bool canWinNext() const { return (winningCells() & possible()) != 0; }

    // The playable cells that do not hand the opponent a win on the next move (empty when every move loses):
    // an opponent's winning cell that is playable must be taken, and no cell right below one is played.
    Mask nonLosingMoves() const {
        Mask moves = possible();
        const Mask threats = opponentWinningCells();
        const Mask forced = moves & threats;
        if (forced) {
            if (forced & (forced - 1)) return 0; // two threats at once
            moves = forced;
        }
        return moves & ~(threats >> 1);
    }

    // How many winning cells the side to move would have after playing move; orders the search.
    int moveScore(Mask move) const { return bitboard::count(winningCells(current_ | move, mask_)); }

    // A unique key of the position (below 2^49), and the key of its mirror image.
    Mask key() const { return current_ + mask_; }
    Mask mirrorKey() const {
        const Mask k = key();
        Mask m = 0;
        for (int c = 0; c < Width; ++c) m |= ((k >> (c * 7)) & 0x7F) << ((Width - 1 - c) * 7);
        return m;
    }

    int moves() const { return moves_; }
    Mask current() const { return current_; }
    Mask occupied() const { return mask_; }
    Mask possible() const { return (mask_ + BottomRow) & FullBoard; }

    // The cells that would complete four for the stones of pos on a board whose taken cells are mask.
    static Mask winningCells(Mask pos, Mask mask) {
        Mask r = (pos << 1) & (pos << 2) & (pos << 3); // vertical: only from below
        for (const int d : {7, 6, 8}) {                // horizontal and the two diagonals
            Mask p = (pos << d) & (pos << 2 * d);
            r |= p & (pos << 3 * d);
            r |= p & (pos >> d);
            p = (pos >> d) & (pos >> 2 * d);
            r |= p & (pos << d);
            r |= p & (pos >> 3 * d);
        }
        return r & (FullBoard ^ mask);
    }

    static constexpr Mask bottomCell(int column) { return Mask{1} << (column * 7); }
    static constexpr Mask topCell(int column) { return Mask{1} << (column * 7 + Height - 1); }
    static constexpr Mask columnMask(int column) { return Mask{0x3F} << (column * 7); }

private:
    Mask winningCells() const { return winningCells(current_, mask_); }
    Mask opponentWinningCells() const { return winningCells(current_ ^ mask_, mask_); }

    static constexpr Mask BottomRow = 0x40810204081ULL; // bit column * 7 of every column
    static constexpr Mask FullBoard = bitboard::BoardMask;

    Mask current_ = 0; // stones of the side to move
    Mask mask_ = 0;    // all stones
    int moves_ = 0;
};

inline std::optional<Position> Position::fromMoves(std::string_view moves) {
    Position p;
    for (const char ch : moves) {
        if (ch < '1' || ch > '7') return std::nullopt;
        const int column = ch - '1';
        if (!p.canPlay(column) || p.isWinningMove(column)) return std::nullopt;
        p.play(column);
    }
    return p;
}

inline Position Position::fromStones(Mask mine, Mask theirs) {
    Position p;
    p.current_ = mine & FullBoard;
    p.mask_ = (mine | theirs) & FullBoard;
    p.moves_ = bitboard::count(p.mask_);
    return p;
}

} // namespace talvine::board
