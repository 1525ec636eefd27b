#pragma once
// talvine-engine solve: exact scores of positions read one a line (benchmark-file format).
#include <iosfwd>

namespace talvine::engine_tool {

struct SolveOptions {
    int tableBits = 20; // transposition table of 2^tableBits entries of 8 bytes
    bool stats = false; // add the nodes searched and the microseconds taken to each line
    bool fresh = false; // forget the table before each position
};

// Reads "MOVES[ anything]" lines (columns as digits 1 to 7 from the first move) and writes "MOVES SCORE" for
// each playable one; a line that is not a playable position gets an error on err. Returns 1 when any line
// was refused, else 0.
int solve(const SolveOptions& options, std::istream& in, std::ostream& out, std::ostream& err);

} // namespace talvine::engine_tool
