#pragma once
// The arena's figures on its metrics page: its calls to the backend by operation and result (a game
// started is a stake taken; a game finished, by outcome, is one the backend settled), and what it holds
// now (links, sessions, rooms by state, settlements waiting, frames kept), read on the arena's thread at a scrape.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/Metrics.h"

namespace talvine::arena {

struct BackendAnswer;

class ArenaMetrics {
public:
    ArenaMetrics();
    server::metrics::Registry& registry() { return registry_; }
    // A backend call answered or given up (any thread). result is the game's result for "game/finish".
    void called(std::string_view operation, std::string_view result, const BackendAnswer& answer);
    struct Held {
        std::size_t links = 0, sessions = 0, settlements = 0, framesKept = 0;
        std::size_t roomsWaiting = 0, roomsPlaying = 0, roomsFinished = 0;
    };
    void held(const Held& now);
    // A player who waited alone got an opponent after waited milliseconds.
    void matched(std::int64_t waitedMs);

private:
    static constexpr std::array<std::string_view, 3> kOperations = {"token", "game/start", "game/finish"};
    static constexpr std::array<std::string_view, 3> kResults = {"ok", "refused", "unreached"};
    static constexpr std::array<std::string_view, 3> kOutcomes = {"win", "draw", "abandoned"};
    server::metrics::Registry registry_;
    std::array<std::array<server::metrics::Counter*, kResults.size()>, kOperations.size()> calls_{};
    server::metrics::Counter& gamesStarted_;
    std::array<server::metrics::Counter*, kOutcomes.size()> gamesFinished_{};
    server::metrics::Gauge &links_, &sessions_, &settlements_, &framesKept_;
    server::metrics::Family<server::metrics::Gauge>& rooms_;
    server::metrics::Gauge &roomsWaiting_, &roomsPlaying_, &roomsFinished_;
    server::metrics::Histogram& matchWait_;
};

} // namespace talvine::arena
