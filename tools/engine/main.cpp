// talvine-engine score MOVES
// MOVES is a string of column digits 0 to 6; the device's user (X) moves first and the sides alternate.
// Prints one JSON line: the score the computer (O) gets by dropping into each column (null when full), the
// columns the computer's search may choose, and whether the game is over.
//
// talvine-engine solve [--stats] [--fresh] [--table-bits N] < POSITIONS
// Exact scores of positions read one a line, columns as digits 1 to 7 (the benchmark files' format).
//
// talvine-engine book [--plies N] [--threads N] [--table-bits N] [--from BOOK] > rules/opening-book.txt
// The perfect player's opening book; --from takes the answers of an earlier book instead of searching them.
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "BookCommand.h"
#include "SolveCommand.h"
#include "rules/MinMax.h"
#include "rules/SeededRandom.h"
#include "rules/State.h"

namespace {

using namespace talvine;

int fail(const std::string& message) {
    std::cerr << "talvine-engine: " << message << '\n';
    return 1;
}

int score(std::string_view moves) {
    board::State board;
    int letter = board::State::X;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const char ch = moves[i];
        const std::string where = "move " + std::to_string(i + 1);
        if (ch < '0' || ch > '6')
            return fail(where + ": '" + std::string(1, ch) + "' is not a column (columns are the digits 0 to 6)");
        const int col = ch - '0';
        if (board.checkGameOver())
            return fail(where + " (column " + std::string(1, ch) + "): the game is already over");
        if (!board.isValidMove(col)) return fail(where + " (column " + std::string(1, ch) + "): the column is full");
        board.makeMove(col, letter);
        letter = -letter;
    }

    board::SeededRandom unused(0); // the scores draw nothing; only a choice among equals would
    const board::MinMax computer(board::State::O, unused);
    const auto scores = computer.columnScores(board);
    const bool over = board.checkGameOver();
    nlohmann::ordered_json out;
    out["moves"] = std::string(moves);
    out["scores"] = nlohmann::ordered_json::array();
    std::optional<int> best;
    for (const auto& s : scores)
        if (s && (!best || *s > *best)) best = s;
    nlohmann::ordered_json choices = nlohmann::ordered_json::array();
    for (int col = 0; col < board::State::Columns; ++col) {
        out["scores"].push_back(scores[col] ? nlohmann::ordered_json(*scores[col]) : nlohmann::ordered_json(nullptr));
        if (!over && scores[col] && *scores[col] == *best) choices.push_back(col);
    }
    out["choices"] = choices;
    out["gameOver"] = over;
    out["winner"] = board.winner == board::State::X   ? nlohmann::ordered_json("X")
                    : board.winner == board::State::O ? nlohmann::ordered_json("O")
                                                      : nlohmann::ordered_json(nullptr);
    std::cout << out.dump() << '\n';
    return 0;
}

} // namespace

namespace {

constexpr const char* Usage =
    "usage: talvine-engine score MOVES   (MOVES: column digits 0 to 6, X first)\n"
    "       talvine-engine solve [--stats] [--fresh] [--table-bits N] < POSITIONS\n"
    "                            (one position a line: column digits 1 to 7 from the first move)\n"
    "       talvine-engine book [--plies N] [--threads N] [--table-bits N] [--from BOOK] > rules/opening-book.txt\n";

int usage() {
    std::cerr << Usage;
    return 2;
}

// A whole number option within [low, high], or nothing.
std::optional<int> number(const char* text, int low, int high) {
    const std::string s = text;
    if (s.empty() || s.size() > 3 || s.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const int n = std::stoi(s);
    if (n < low || n > high) return std::nullopt;
    return n;
}

int solveCommand(int argc, char** argv) {
    talvine::engine_tool::SolveOptions options;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--stats") {
            options.stats = true;
        } else if (arg == "--fresh") {
            options.fresh = true;
        } else if (arg == "--table-bits" && i + 1 < argc) {
            const auto bits = number(argv[++i], 10, 30);
            if (!bits) return usage();
            options.tableBits = *bits;
        } else {
            return usage();
        }
    }
    return talvine::engine_tool::solve(options, std::cin, std::cout, std::cerr);
}

int bookCommand(int argc, char** argv) {
    talvine::engine_tool::BookOptions options;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::optional<int> value;
        if (arg == "--from" && i + 1 < argc) {
            options.from = argv[++i];
            continue;
        }
        if (i + 1 < argc) {
            if (arg == "--plies") value = number(argv[i + 1], 1, 20);
            if (arg == "--threads") value = number(argv[i + 1], 1, 256);
            if (arg == "--table-bits") value = number(argv[i + 1], 10, 30);
        }
        if (!value) return usage();
        (arg == "--plies" ? options.plies : arg == "--threads" ? options.threads : options.tableBits) = *value;
        ++i;
    }
    return talvine::engine_tool::writeBook(options, std::cout, std::cerr);
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string_view(argv[1]) == "solve") return solveCommand(argc, argv);
    if (argc >= 2 && std::string_view(argv[1]) == "book") return bookCommand(argc, argv);
    if (argc != 3 || std::string_view(argv[1]) != "score") return usage();
    return score(argv[2]);
}
