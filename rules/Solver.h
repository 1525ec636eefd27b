#pragma once
// Exact solver of the 7 x 6 game: the score of a position with perfect play by both sides, from the side to
// move: 22 minus the number of stones the winner has played when it completes four (positive: the side to
// move wins, negative: it loses, 0: draw).
//
// Negamax with alpha-beta run on null windows; the score is narrowed by bisection that tries the short wins
// and losses first, whose trees are shallow (the solver's iterative deepening). Moves that hand the opponent
// a win are never searched; the rest are tried by the number of winning cells they create, centre first on
// ties. A transposition table keeps both bounds of a position and of its mirror image.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "rules/Position.h"

namespace talvine::board {

class Solver {
public:
    // A table of 2^tableBits entries of 8 bytes (20: 8 MiB, which stays in the cache and measured fastest).
    explicit Solver(int tableBits = 20);
    ~Solver();
    Solver(const Solver&) = delete;
    Solver& operator=(const Solver&) = delete;

    // The exact score of a position that is not over (no line of four, at least one free cell).
    int solve(const Position& position);
    // The score each column gives the side to move (the score of the position after it, from the mover's
    // side); empty for a full column.
    std::array<std::optional<int>, Position::Width> analyse(const Position& position);
    struct Move {
        int column; // -1 on a full board
        int score;  // the exact score the column reaches
    };
    // A column that reaches the exact score of the position, centre first among equals.
    Move bestMove(const Position& position);

    // Positions searched since the solver was made or reset.
    std::uint64_t nodes() const { return nodes_; }
    // Forgets the table and the node count.
    void reset();

    // A search asked to stop (flag set, from any thread) ends by throwing Stopped; the table keeps only what
    // was searched to the end, so it stays sound. flag must outlive the searches; nullptr: never stop.
    struct Stopped {};
    void stopWhen(const std::atomic<bool>* flag) { stop_ = flag; }

    // The columns in the order the search tries equal moves: centre first.
    static constexpr std::array<int, Position::Width> ColumnOrder = {3, 2, 4, 1, 5, 0, 6};

private:
    class Table;
    int negamax(const Position& position, int alpha, int beta);

    std::unique_ptr<Table> table_;
    std::uint64_t nodes_ = 0;
    const std::atomic<bool>* stop_ = nullptr;
};

} // namespace talvine::board
