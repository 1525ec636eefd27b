#include "BookCommand.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "rules/Position.h"
#include "rules/Solver.h"

namespace talvine::engine_tool {

namespace {

using board::Position;
using board::Solver;

struct Entry {
    std::string moves; // how the position was reached, columns 1 to 7
    Position position;
    Solver::Move best{-1, 0};
};

std::uint64_t canonical(const Position& p) {
    return std::min(p.key(), p.mirrorKey());
}

using Known = std::unordered_map<std::uint64_t, Solver::Move>; // by canonical key, column as in that position

// Solves every entry of a level that is not known yet, the entries shared out among the threads.
void solveLevel(std::vector<Entry>& level, std::vector<std::unique_ptr<Solver>>& solvers, const Known& known) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    workers.reserve(solvers.size());
    for (auto& solver : solvers)
        workers.emplace_back([&level, &next, &known, s = solver.get()] {
            for (std::size_t i = next++; i < level.size(); i = next++) {
                Entry& e = level[i];
                const auto found = known.find(canonical(e.position));
                if (found == known.end()) {
                    e.best = s->bestMove(e.position);
                    continue;
                }
                e.best = found->second;
                if (e.position.mirrorKey() < e.position.key()) e.best.column = Position::Width - 1 - e.best.column;
            }
        });
    for (auto& w : workers) w.join();
}

// The answers of an earlier book ("MOVES COLUMN SCORE" lines), or nothing when a line does not read.
std::optional<Known> readBook(const std::string& path) {
    std::ifstream file(path);
    if (!file) return std::nullopt;
    Known known;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        // MOVES may be empty (the first move of the game): the line then starts with its space.
        const std::size_t space = line.find(' ');
        if (space == std::string::npos) return std::nullopt;
        const std::string moves = line.substr(0, space);
        std::istringstream in(line.substr(space + 1));
        int column = 0;
        int score = 0;
        if (!(in >> column >> score)) return std::nullopt;
        const auto p = Position::fromMoves(moves);
        if (!p || column < 1 || column > Position::Width || !p->canPlay(column - 1)) return std::nullopt;
        Solver::Move move{column - 1, score};
        if (p->mirrorKey() < p->key()) move.column = Position::Width - 1 - move.column;
        known[canonical(*p)] = move;
    }
    return known;
}

} // namespace

int writeBook(const BookOptions& options, std::ostream& out, std::ostream& err) {
    Known known;
    if (!options.from.empty()) {
        auto read = readBook(options.from);
        if (!read) {
            err << "talvine-engine book: " << options.from << " is not a book this tool wrote\n";
            return 1;
        }
        known = std::move(*read);
    }
    std::vector<std::unique_ptr<Solver>> solvers;
    for (int i = 0; i < std::max(1, options.threads); ++i)
        solvers.push_back(std::make_unique<Solver>(options.tableBits));

    // The perfect player to move: on the empty board (it starts) or after any first move (it replies).
    std::vector<Entry> level{{"", Position{}}};
    std::vector<Entry> replies;
    std::unordered_set<std::uint64_t> seen{canonical(Position{})};
    for (int column = 0; column < Position::Width; ++column) {
        Position p;
        p.play(column);
        if (seen.insert(canonical(p)).second) replies.push_back({std::string(1, char('1' + column)), p});
    }

    std::vector<Entry> book;
    for (int stones = 0; stones < options.plies; ++stones) {
        std::vector<Entry>& current = stones % 2 == 0 ? level : replies;
        const auto started = std::chrono::steady_clock::now();
        std::vector<Entry> todo;
        for (Entry& e : current)
            if (e.position.moves() == stones) todo.push_back(std::move(e));
        current.clear();
        solveLevel(todo, solvers, known);
        // Each answer, then every reply to it, is the next position of the same side to move.
        for (const Entry& e : todo) {
            book.push_back(e);
            if (e.best.column < 0 || e.position.isWinningMove(e.best.column)) continue;
            Position after = e.position;
            after.play(e.best.column);
            for (int reply = 0; reply < Position::Width; ++reply) {
                if (!after.canPlay(reply) || after.isWinningMove(reply)) continue;
                Position next = after;
                next.play(reply);
                if (next.moves() >= Position::Cells || !seen.insert(canonical(next)).second) continue;
                current.push_back({e.moves + char('1' + e.best.column) + char('1' + reply), next, Solver::Move{-1, 0}});
            }
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        err << "talvine-engine book: " << todo.size() << " positions with " << stones << " stones in " << seconds
            << " s\n";
    }

    out << "# Opening book of the perfect player: MOVES COLUMN SCORE (columns 1 to 7, exact score of MOVES).\n"
        << "# Made by: talvine-engine book --plies " << options.plies << "\n";
    std::sort(book.begin(), book.end(), [](const Entry& a, const Entry& b) {
        return a.moves.size() != b.moves.size() ? a.moves.size() < b.moves.size() : a.moves < b.moves;
    });
    for (const Entry& e : book) out << e.moves << ' ' << (e.best.column + 1) << ' ' << e.best.score << '\n';
    return 0;
}

} // namespace talvine::engine_tool
