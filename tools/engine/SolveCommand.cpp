#include "SolveCommand.h"

#include <chrono>
#include <iostream>
#include <optional>
#include <string>

#include "rules/Position.h"
#include "rules/Solver.h"

namespace talvine::engine_tool {

namespace {

using board::Position;

// The position of a benchmark line's first field, or the reason it is not a playable position.
std::optional<Position> readPosition(const std::string& moves, std::string& why) {
    if (moves.size() > std::size_t(Position::Cells)) {
        why = "more moves than the board has cells";
        return std::nullopt;
    }
    Position p;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const char ch = moves[i];
        const std::string where = "move " + std::to_string(i + 1);
        if (ch < '1' || ch > '7') {
            why = where + ": '" + std::string(1, ch) + "' is not a column (columns are the digits 1 to 7)";
            return std::nullopt;
        }
        const int column = ch - '1';
        if (!p.canPlay(column)) {
            why = where + " (column " + std::string(1, ch) + "): the column is full";
            return std::nullopt;
        }
        if (p.isWinningMove(column)) {
            why = where + " (column " + std::string(1, ch) + ") completes four: the game is over";
            return std::nullopt;
        }
        p.play(column);
    }
    if (p.moves() == Position::Cells) {
        why = "the board is full: the game is over";
        return std::nullopt;
    }
    return p;
}

// The first field of the next line (at most limit characters are kept; a longer one comes back longer than
// limit), the rest of the line skipped unread, so a huge line costs no memory. False at the end of the input.
bool nextMoves(std::istream& in, std::string& moves, std::size_t limit) {
    moves.clear();
    bool any = false;
    bool inField = true;
    for (int ch = in.get(); ch != std::char_traits<char>::eof(); ch = in.get()) {
        any = true;
        if (ch == '\n') return true;
        if (ch == ' ') inField = false;
        if (inField && ch != '\r' && moves.size() <= limit) moves.push_back(char(ch));
    }
    return any;
}

} // namespace

int solve(const SolveOptions& options, std::istream& in, std::ostream& out, std::ostream& err) {
    board::Solver solver(options.tableBits);
    std::string moves;
    long lineNumber = 0;
    int status = 0;
    double totalSeconds = 0;
    long solved = 0;
    while (nextMoves(in, moves, Position::Cells)) {
        ++lineNumber;
        std::string why;
        const auto position = readPosition(moves, why);
        if (!position) {
            err << "talvine-engine: line " << lineNumber << ": " << why << '\n';
            status = 1;
            continue;
        }
        if (options.fresh) solver.reset();
        const std::uint64_t nodesBefore = solver.nodes();
        const auto started = std::chrono::steady_clock::now();
        const int score = solver.solve(*position);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        totalSeconds += seconds;
        ++solved;
        out << moves << ' ' << score;
        if (options.stats) out << ' ' << (solver.nodes() - nodesBefore) << ' ' << long(seconds * 1e6);
        out << '\n';
    }
    if (options.stats && solved > 0)
        err << "talvine-engine: " << solved << " positions, " << totalSeconds << " s searching, "
            << totalSeconds / double(solved) * 1e6 << " us a position\n";
    return status;
}

} // namespace talvine::engine_tool
