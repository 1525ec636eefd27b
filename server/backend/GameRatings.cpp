/*
 * Turns one finished game into updated statistics for its players. rateGame builds, for each
 * player, the list of opponents that count and their scores, lets glicko2 compute the new rating
 * from it, then moves the counters and streaks and records the rounded change. isRated tells which
 * statuses carry ratings, and weekStart gives the start of a week by plain arithmetic on seconds.
 * Nothing here keeps state.
 */
#include "backend/GameRatings.h"

#include <algorithm>
#include <cmath>

#include "backend/Glicko2.h"
#include "protocol/InternalApi.h"

namespace talvine::backend::rules {

namespace {

constexpr std::string_view kDraw = protocol::internal::result::Draw;

std::int64_t rounded(double rating) {
    return std::llround(rating);
}

} // namespace

bool isRated(const std::string& status) {
    return status == protocol::internal::WonStatus || status == kDraw;
}

std::vector<RatedPlayer> rateGame(const GameRow& g, const std::string& status, std::int64_t winnerId,
                                  std::int64_t winning, const std::vector<PlayerStats>& before, double tau) {
    const bool draw = status == kDraw;
    std::vector<RatedPlayer> out;
    // Pairs players and records by position, so both lists need the same order; the shorter one
    // ends the loop.
    for (std::size_t i = 0; i < g.players.size() && i < before.size(); ++i) {
        const std::int64_t id = g.players[i].userId;
        const PlayerStats& was = before[i];
        std::vector<Glicko2Game> games;
        for (std::size_t j = 0; j < g.players.size() && j < before.size(); ++j) {
            if (j == i) continue;
            const std::int64_t other = g.players[j].userId;
            if (!draw && id != winnerId && other != winnerId) continue; // two losers did not play each other
            const double score = draw ? 0.5 : id == winnerId ? 1.0 : 0.0;
            // Opponents come from the untouched before list, so the order of players cannot affect
            // the ratings.
            games.push_back({before[j].rating, before[j].deviation, score});
        }
        const auto rated = glicko2({was.rating, was.deviation, was.volatility}, games, tau);
        PlayerStats now = was;
        now.rating = rated.rating;
        now.deviation = rated.deviation;
        now.volatility = rated.volatility;
        ++now.games;
        if (draw) {
            ++now.draws;
            now.streak = 0;
        } else if (id == winnerId) {
            ++now.wins;
            ++now.streak;
            now.longestStreak = std::max(now.longestStreak, now.streak);
            now.coinsWon += winning;
        } else {
            ++now.losses;
            now.streak = 0;
        }
        // The change is the difference of rounded ratings, so it agrees with the figures shown:
        // 1500.4 to 1510.6 gives 1511 and 11, not 10.
        out.push_back({id, now, {id, rounded(now.rating), rounded(now.rating) - rounded(was.rating)}});
    }
    return out;
}

std::int64_t weekStart(std::int64_t now) {
    constexpr std::int64_t day = 86400;
    // Division truncates towards zero, so a negative remainder needs one day less: now = -1 falls
    // on day -1.
    std::int64_t days = now / day - (now % day < 0 ? 1 : 0);
    // 1970-01-01 was a Thursday: three days after a Monday.
    std::int64_t sinceMonday = ((days + 3) % 7 + 7) % 7;
    return (days - sinceMonday) * day;
}

} // namespace talvine::backend::rules
