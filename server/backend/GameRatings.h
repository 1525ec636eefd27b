#pragma once
// What a settled game does to its players' records, alike in both stores: one Glicko-2 rating period per
// game, everyone rated from the ratings before it. A win counts as a win over every other player and a
// loss to the winner for each of them; a draw as a draw between every two players.
#include <cstdint>
#include <string>
#include <vector>

#include "backend/Store.h"

namespace talvine::backend::rules {

struct RatedPlayer {
    std::int64_t userId = 0;
    PlayerStats after;
    RatingChange change;
};

// before: each player's record before the game, in the order of g.players; status "won" or "draw";
// winning: the winner's coins.
std::vector<RatedPlayer> rateGame(const GameRow& g, const std::string& status, std::int64_t winnerId,
                                  std::int64_t winning, const std::vector<PlayerStats>& before, double tau);

// The columns readStats reads, from player_stats, in PlayerStats' order.
inline constexpr const char* kStatsColumns =
    "rating, deviation, volatility, games, wins, losses, draws, streak, longest_streak, coins_won";

template <typename Row> PlayerStats readStats(const Row& r, int first) {
    PlayerStats s;
    s.rating = r.real(first);
    s.deviation = r.real(first + 1);
    s.volatility = r.real(first + 2);
    s.games = r.integer(first + 3);
    s.wins = r.integer(first + 4);
    s.losses = r.integer(first + 5);
    s.draws = r.integer(first + 6);
    s.streak = r.integer(first + 7);
    s.longestStreak = r.integer(first + 8);
    s.coinsWon = r.integer(first + 9);
    return s;
}

// Whether a finished game with that status moves ratings (abandoned ones do not).
bool isRated(const std::string& status);

// Monday 00:00 UTC of the week `now` falls in (the week's board counts from there).
std::int64_t weekStart(std::int64_t now);

} // namespace talvine::backend::rules
