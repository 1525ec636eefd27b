// talvine-engine score MOVES
// MOVES is a string of column digits 0 to 6; the device's user (X) moves first and the sides alternate.
// Prints one JSON line: the score the computer (O) gets by dropping into each column (null when full), the
// columns the computer's search may choose, and whether the game is over.
#include "board/rules/MinMax.h"
#include "rules/State.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <optional>
#include <string>
#include <string_view>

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

    const talvine::board::MinMax computer(board::State::O);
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

int main(int argc, char** argv) {
    if (argc != 3 || std::string_view(argv[1]) != "score") {
        std::cerr << "usage: talvine-engine score MOVES   (MOVES: column digits 0 to 6, X first)\n";
        return 2;
    }
    return score(argv[2]);
}
