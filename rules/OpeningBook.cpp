/*
 * Reads the opening book's text into a map and answers lookups from it. A position and its mirror
 * image share one entry under the smaller of their keys, so parse and move must turn the column
 * round by the same rule. builtIn parses the compiled-in text once and hands out that one book.
 */
#include "rules/OpeningBook.h"

#include <stdexcept>

namespace talvine::board {

extern const char OpeningBookText[]; // generated from rules/opening-book.txt

std::optional<OpeningBook> OpeningBook::parse(std::string_view text) {
    OpeningBook book;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos || space + 1 >= line.size()) return std::nullopt;
        // A line that starts with a space has no moves and stands for the empty board.
        const auto position = Position::fromMoves(line.substr(0, space));
        const char ch = line[space + 1];
        if (!position || ch < '1' || ch > '7') return std::nullopt;
        int column = ch - '1';
        if (!position->canPlay(column)) return std::nullopt;
        const std::uint64_t key = position->key();
        const std::uint64_t mirror = position->mirrorKey();
        // After the single move 7 the key is 2^42 and the mirror's is 1, so column 3 (index 2) is
        // stored under 1 as index 4; move turns it back.
        if (mirror < key) column = Position::Width - 1 - column;
        book.moves_[key < mirror ? key : mirror] = std::uint8_t(column);
    }
    return book;
}

const OpeningBook& OpeningBook::builtIn() {
    static const OpeningBook book = [] {
        auto parsed = parse(OpeningBookText);
        if (!parsed) throw std::runtime_error("the built-in opening book does not read");
        return std::move(*parsed);
    }();
    return book;
}

std::optional<int> OpeningBook::move(const Position& position) const {
    const std::uint64_t key = position.key();
    const std::uint64_t mirror = position.mirrorKey();
    const auto found = moves_.find(key < mirror ? key : mirror);
    if (found == moves_.end()) return std::nullopt;
    const int column = found->second;
    return mirror < key ? Position::Width - 1 - column : column;
}

} // namespace talvine::board
