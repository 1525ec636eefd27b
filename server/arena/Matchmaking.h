#pragma once
// Who meets whom at a stake. A player waiting alone at a stake table has a band of ratings: the setting
// match_band_start wide when they begin to wait, widening by match_band_growth_per_second each second. Two
// players may meet when their ratings differ by at most the larger of their two bands: the one who has
// waited longer decides, so a newcomer's narrow band never holds back a wait that has already widened.
// Among those who may meet, the closest ratings meet first.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "arena/Scheduler.h"
#include "arena/Settings.h"

namespace talvine::arena {

struct WaitingPlayer {
    std::string room; // where they wait
    std::int64_t user = 0;
    int rating = 0;
    Millis since = 0; // when they began to wait
};

class Matchmaking {
public:
    explicit Matchmaking(const Settings& settings) : settings_(settings) {}

    // The band of a player who began to wait at since.
    std::int64_t band(Millis since, Millis now) const;
    // Whether the two may meet now.
    bool mayMeet(const WaitingPlayer& a, const WaitingPlayer& b, Millis now) const;
    // The waiting player closest in rating that a newcomer may meet (the first of equals: the list is oldest
    // first); -1 when none.
    int closest(const std::vector<WaitingPlayer>& waiting, const WaitingPlayer& newcomer, Millis now) const;
    // Pairs among players waiting at one stake, closest ratings first; indices into waiting.
    std::vector<std::pair<std::size_t, std::size_t>> pairs(const std::vector<WaitingPlayer>& waiting, Millis now) const;

private:
    const Settings& settings_;
};

} // namespace talvine::arena
