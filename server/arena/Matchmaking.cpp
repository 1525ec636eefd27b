/*
 * Works out from ratings and waiting times who may play whom, either one newcomer against a
 * waiting list or a waiting list among itself. Both searches ask mayMeet, which holds the rating
 * gap against the wider of the two players' bands. Nothing is remembered between calls, and the
 * caller passes the time, so one call judges everybody at the same moment.
 */
#include "arena/Matchmaking.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace talvine::arena {

std::int64_t Matchmaking::band(Millis since, Millis now) const {
    const Millis waited = std::max<Millis>(0, now - since);
    // Multiplying before dividing lets the band grow within a second: start 100, growth 10 and
    // 2500 ms give 100 + 25 = 125.
    return settings_.matchBandStart + std::int64_t{settings_.matchBandGrowthPerSecond} * waited / 1000;
}

bool Matchmaking::mayMeet(const WaitingPlayer& a, const WaitingPlayer& b, Millis now) const {
    // One user may be waiting in two rooms and must not be matched with themselves.
    if (a.user == b.user) return false;
    const std::int64_t gap = std::llabs(std::int64_t{a.rating} - b.rating);
    return gap <= std::max(band(a.since, now), band(b.since, now));
}

int Matchmaking::closest(const std::vector<WaitingPlayer>& waiting, const WaitingPlayer& newcomer, Millis now) const {
    int best = -1;
    std::int64_t bestGap = 0;
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        if (!mayMeet(waiting[i], newcomer, now)) continue;
        const std::int64_t gap = std::llabs(std::int64_t{waiting[i].rating} - newcomer.rating);
        if (best < 0 || gap < bestGap) {
            best = static_cast<int>(i);
            bestGap = gap;
        }
    }
    return best;
}

// In rating order the closest pair is always a neighbouring one, and if any two may meet, two neighbours
// may (the larger band of the wider pair also covers one of its narrower neighbouring pairs); so each round
// takes the closest neighbours that may meet.
std::vector<std::pair<std::size_t, std::size_t>> Matchmaking::pairs(const std::vector<WaitingPlayer>& waiting,
                                                                    Millis now) const {
    std::vector<std::size_t> order(waiting.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return waiting[a].rating < waiting[b].rating; });
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (;;) {
        std::size_t best = order.size();
        std::int64_t bestGap = 0;
        // Written as k + 1 so that an empty order does not wrap below zero.
        for (std::size_t k = 0; k + 1 < order.size(); ++k) {
            const WaitingPlayer &a = waiting[order[k]], &b = waiting[order[k + 1]];
            if (!mayMeet(a, b, now)) continue;
            const std::int64_t gap = std::int64_t{b.rating} - a.rating;
            if (best == order.size() || gap < bestGap) {
                best = k;
                bestGap = gap;
            }
        }
        if (best == order.size()) return out;
        out.emplace_back(order[best], order[best + 1]);
        // Removing both makes their outer neighbours adjacent: of 1000, 1010, 1015 and 1030, the
        // middle two go first, then 1000 and 1030 are compared.
        order.erase(order.begin() + static_cast<std::ptrdiff_t>(best),
                    order.begin() + static_cast<std::ptrdiff_t>(best) + 2);
    }
}

} // namespace talvine::arena
