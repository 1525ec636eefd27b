#pragma once
// The perfect player's first moves, looked up instead of searched: for each position a perfect player meets
// in its first moves (either side, any replies), the column that reaches the exact score. Built by
// `talvine-engine book` (see rules/opening-book.txt) and compiled into the program.
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "rules/Position.h"

namespace talvine::board {

class OpeningBook {
public:
    OpeningBook() = default;

    // Reads lines "MOVES COLUMN SCORE" (MOVES and COLUMN as digits 1 to 7); blank lines and lines starting
    // with '#' are skipped. Returns nothing when a line is not a playable position with a playable column.
    static std::optional<OpeningBook> parse(std::string_view text);
    // The book shipped with the program (parsed once, on first use).
    static const OpeningBook& builtIn();

    // The book's column for the side to move, or nothing when the position is not in the book.
    std::optional<int> move(const Position& position) const;
    std::size_t size() const { return moves_.size(); }

private:
    // Keyed by the smaller of a position's key and its mirror image's; the column is for that orientation.
    std::unordered_map<std::uint64_t, std::uint8_t> moves_;
};

} // namespace talvine::board
