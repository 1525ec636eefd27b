#pragma once
// How a won game's pot is shared: the backend pays it this way, and the app tells it before the game. The
// pot is every player's stake; the house keeps its percentage of it, rounded down, the winner the rest.
#include <cstdint>

namespace talvine::protocol::stakes {

// What the winner of a game of `players` at `stake` each is paid.
constexpr std::int64_t winnerTakes(std::int64_t stake, std::int64_t players, int percent) {
    const std::int64_t pot = stake * players;
    return pot - pot * percent / 100;
}

} // namespace talvine::protocol::stakes
