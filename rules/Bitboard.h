#pragma once
// Bit-mask board used inside State and MinMax. Bit of cell (row from the top, column) = column * 7 + (5 - row):
// each column is 6 bits from the bottom up plus one always-clear guard bit, so shifted windows never wrap.
#include <bit>
#include <cstdint>

namespace talvine::board::bitboard {

using Mask = std::uint64_t;

inline constexpr int Height = 7;
inline constexpr Mask ColumnMask = 0x3F;
inline constexpr Mask BoardMask = [] {
    Mask m = 0;
    for (int c = 0; c < 7; ++c) m |= ColumnMask << (c * Height);
    return m;
}();

// Shifts to the next cell of a window: along a row, up a column, down-right and up-right on screen.
inline constexpr int Shifts[4] = {7, 1, 6, 8};

constexpr int bitIndex(int row, int column) {
    return column * Height + (5 - row);
}
constexpr Mask bit(int row, int column) {
    return Mask{1} << bitIndex(row, column);
}

// Lowest free row of a column (counted from the top), -1 when the column is full.
inline int lowestFreeRow(Mask occupied, int column) {
    const Mask cells = (occupied >> (column * Height)) & ColumnMask;
    if (cells == ColumnMask) return -1;
    return 5 - std::countr_one(cells);
}

// Set bits of m. Without a popcount instruction the builtin becomes a library call, which dominated the search.
inline int count(Mask m) {
#if defined(__x86_64__) && !defined(__POPCNT__)
    m = m - ((m >> 1) & 0x5555555555555555ULL);
    m = (m & 0x3333333333333333ULL) + ((m >> 2) & 0x3333333333333333ULL);
    m = (m + (m >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((m * 0x0101010101010101ULL) >> 56);
#else
    return std::popcount(m);
#endif
}

inline bool hasFour(Mask m) {
    for (int d : Shifts) {
        const Mask pair = m & (m >> d);
        if (pair & (pair >> (2 * d))) return true;
    }
    return false;
}

inline int pairs(Mask m) {
    int n = 0;
    for (int d : Shifts) n += count(m & (m >> d));
    return n;
}

inline int triples(Mask m) {
    int n = 0;
    for (int d : Shifts) n += count(m & (m >> d) & (m >> (2 * d)));
    return n;
}

// The window weights of the score, without the line bonus: O's windows count for the computer, X's against.
inline int oWindows(Mask o) {
    return 5 * triples(o) + pairs(o);
}
inline int xWindows(Mask x) {
    return -10 * triples(x) - 4 * pairs(x);
}
inline int patternScore(Mask x, Mask o) {
    return oWindows(o) + xWindows(x);
}

struct Line {
    int letter = 0;       // X or O, 0 when no line
    int cells[4][2] = {}; // (row, column) in the order the scan meets them
};

// The first line of four in scan order: rows, columns, down-right diagonals, up-right diagonals.
Line firstLine(Mask x, Mask o);

// Letter of the first line of four, 0 when there is none; cheap when at most one letter has a line.
inline int firstLineLetter(Mask x, Mask o) {
    const bool xLine = hasFour(x);
    const bool oLine = hasFour(o);
    if (xLine && oLine) return firstLine(x, o).letter;
    return xLine ? 1 : (oLine ? -1 : 0);
}

} // namespace talvine::board::bitboard
