#pragma once
// talvine-engine book: the opening book of the perfect player (rules/opening-book.txt).
#include <iosfwd>
#include <string>

namespace talvine::engine_tool {

struct BookOptions {
    int plies = 8;      // positions with fewer stones than this are in the book
    int threads = 1;    // solvers working at once
    int tableBits = 24; // each solver's transposition table: 2^tableBits entries of 8 bytes
    std::string from;   // a book made before: its answers are taken instead of searched again
};

// Writes "MOVES COLUMN SCORE" for every position the perfect player can meet with fewer than plies stones on
// the board, whichever side it plays and whatever the other side replies: the column the perfect player
// plays there and the exact score it keeps. Progress goes to err.
int writeBook(const BookOptions& options, std::ostream& out, std::ostream& err);

} // namespace talvine::engine_tool
