// Glicko-2 against the worked example of Glickman's paper, and what a settled game does to a record.
#include "backend/Glicko2.h"

#include <gtest/gtest.h>

#include "backend/GameRatings.h"

using namespace talvine::backend;

namespace {

TEST(Glicko2, ThePapersWorkedExample) {
    const auto after = glicko2({1500, 200, 0.06}, {{1400, 30, 1}, {1550, 100, 0}, {1700, 300, 0}}, 0.5);
    EXPECT_NEAR(after.rating, 1464.06, 0.01);
    EXPECT_NEAR(after.deviation, 151.52, 0.01);
    EXPECT_NEAR(after.volatility, 0.05999, 0.00001);
    // A period without games only widens the deviation.
    const auto idle = glicko2({1500, 200, 0.06}, {}, 0.5);
    EXPECT_EQ(idle.rating, 1500);
    EXPECT_NEAR(idle.deviation, 200.27, 0.01);
}

GameRow gameOf(std::vector<std::int64_t> ids) {
    GameRow g;
    g.gameId = "G";
    for (auto id : ids) g.players.push_back({id, "P", 0, 0});
    return g;
}

TEST(GameRatings, AWinMovesBothPlayersAndTheRecords) {
    PlayerStats winner;
    winner.streak = 2;
    winner.longestStreak = 2;
    const auto rated = rules::rateGame(gameOf({7, 9}), "won", 9, 90, {PlayerStats{}, winner}, 0.5);
    ASSERT_EQ(rated.size(), 2u);
    // Two new players: the winner gains what the loser loses.
    EXPECT_EQ(rated[1].change.rating, 1662);
    EXPECT_EQ(rated[1].change.change, 162);
    EXPECT_EQ(rated[0].change.change, -162);
    EXPECT_EQ(rated[0].after.losses, 1);
    EXPECT_EQ(rated[0].after.streak, 0);
    EXPECT_EQ(rated[1].after.wins, 1);
    EXPECT_EQ(rated[1].after.streak, 3);
    EXPECT_EQ(rated[1].after.longestStreak, 3);
    EXPECT_EQ(rated[1].after.coinsWon, 90);
    EXPECT_EQ(rated[1].after.games, 1);
    EXPECT_LT(rated[1].after.deviation, 350);

    // A draw between equals moves neither rating, ends the streak and counts a draw.
    const auto drawn = rules::rateGame(gameOf({7, 9}), "draw", 0, 0, {rated[0].after, rated[0].after}, 0.5);
    EXPECT_EQ(drawn[0].change.change, 0);
    EXPECT_EQ(drawn[1].after.draws, 1);
    EXPECT_EQ(drawn[1].after.games, 2);
}

TEST(GameRatings, TheWeekStartsOnMondayAtMidnightUtc) {
    // 2024-01-01 was a Monday.
    constexpr std::int64_t monday = 1704067200, day = 86400;
    for (std::int64_t at : {monday, monday + 1, monday + 6 * day + day - 1}) EXPECT_EQ(rules::weekStart(at), monday);
    EXPECT_EQ(rules::weekStart(monday - 1), monday - 7 * day);
    EXPECT_EQ(rules::weekStart(monday + 7 * day), monday + 7 * day);
}

} // namespace
