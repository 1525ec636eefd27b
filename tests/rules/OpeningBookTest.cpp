#include "rules/OpeningBook.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace talvine::board {
namespace {

TEST(OpeningBook, ReadsLinesAndAnswersForMirrorImages) {
    const auto book = OpeningBook::parse("# comment\n\n4 4 -1\n12 3 0\r\n");
    ASSERT_TRUE(book);
    EXPECT_EQ(book->size(), 2u);
    EXPECT_EQ(book->move(*Position::fromMoves("4")), 3);
    EXPECT_EQ(book->move(*Position::fromMoves("12")), 2);
    EXPECT_EQ(book->move(*Position::fromMoves("76")), 4); // the mirror image plays the mirrored column
    EXPECT_FALSE(book->move(*Position::fromMoves("44")));
}

TEST(OpeningBook, RefusesABrokenBook) {
    for (const char* text : {"4", "4 ", "4 8 0", "4x 1 0", "444444 4 0", "1212121 1 0"})
        EXPECT_FALSE(OpeningBook::parse(text)) << text;
}

// The shipped book reads, covers the first moves of both sides, and is consistent with itself: after the
// book's move no reply leaves the perfect player a worse score than it had, and the best reply keeps it.
TEST(OpeningBook, TheShippedBookKeepsItsScore) {
    const OpeningBook& book = OpeningBook::builtIn();
    ASSERT_GT(book.size(), 1000u);
    EXPECT_EQ(book.move(Position{}), 3);
    for (int c = 0; c < Position::Width; ++c) {
        Position p;
        p.play(c);
        EXPECT_TRUE(book.move(p)) << "reply to column " << c;
    }

    std::ifstream file(std::string(TALVINE_SOURCE_DIR) + "/rules/opening-book.txt");
    struct Entry {
        Position position;
        int column;
        int score;
    };
    std::vector<Entry> entries;
    std::map<std::uint64_t, int> scores; // by the key of the position or of its mirror image, the smaller
    const auto keyOf = [](const Position& p) { return std::min(p.key(), p.mirrorKey()); };
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t space = line.find(' '); // the empty board's line starts with it
        ASSERT_NE(space, std::string::npos) << line;
        const std::string moves = line.substr(0, space);
        std::istringstream in(line.substr(space + 1));
        Entry e{};
        in >> e.column >> e.score;
        const auto p = Position::fromMoves(moves);
        ASSERT_TRUE(p) << line;
        e.position = *p;
        e.column -= 1;
        EXPECT_EQ(book.move(*p), e.column) << line;
        scores[keyOf(*p)] = e.score;
        entries.push_back(e);
    }
    ASSERT_EQ(entries.size(), book.size());
    int checked = 0;
    for (const Entry& e : entries) {
        ASSERT_TRUE(e.position.canPlay(e.column));
        if (e.position.isWinningMove(e.column)) continue;
        Position after = e.position;
        after.play(e.column);
        bool kept = false;
        bool complete = true; // every reply's score is known
        for (int reply = 0; reply < Position::Width; ++reply) {
            if (!after.canPlay(reply)) continue;
            int score = 0;
            if (after.isWinningMove(reply)) {
                score = -(Position::Cells + 1 - after.moves()) / 2;
            } else {
                Position next = after;
                next.play(reply);
                const auto known = scores.find(keyOf(next));
                if (known == scores.end()) {
                    complete = false;
                    continue;
                }
                score = known->second;
            }
            EXPECT_GE(score, e.score) << "a reply beats the book's move";
            kept = kept || score == e.score;
        }
        if (!complete) continue;
        EXPECT_TRUE(kept) << "no reply reaches the book's score";
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

} // namespace
} // namespace talvine::board
