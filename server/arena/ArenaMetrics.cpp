/*
 * Registers the arena's counters, gauges and histogram once and then updates them through stored
 * references and pointers. Backend answers arrive through called(), waits for an opponent through
 * matched(), and a snapshot of what the arena holds through held(). The label arrays in the header
 * fix both the exported label values and the array positions, so the two stay in step.
 */
#include "arena/ArenaMetrics.h"

#include "arena/BackendLink.h"
#include "protocol/InternalApi.h"

namespace talvine::arena {

namespace internal = protocol::internal;

namespace {

server::metrics::Gauge& gauge(server::metrics::Registry& r, const char* name, const char* help) {
    return r.gauge(name, help).with();
}

} // namespace

// Members initialise in the order of their declaration, so registry_ must stay declared ahead of
// the references taken from it, and rooms_ ahead of its three gauges.
ArenaMetrics::ArenaMetrics()
    : gamesStarted_(
          registry_.counter("talvine_arena_games_started_total", "Games whose stakes the backend took.").with()),
      links_(gauge(registry_, "talvine_arena_links", "Connections open now.")),
      sessions_(gauge(registry_, "talvine_arena_sessions", "Sessions now, with their link up or down.")),
      settlements_(
          gauge(registry_, "talvine_arena_settlements_waiting", "Finished games the backend has yet to settle.")),
      framesKept_(
          gauge(registry_, "talvine_arena_frames_kept", "Frames kept for clients until they acknowledge them.")),
      rooms_(registry_.gauge("talvine_arena_rooms", "Rooms open now, by the state of their game.", {"state"})),
      roomsWaiting_(rooms_.with({"waiting"})), roomsPlaying_(rooms_.with({"playing"})),
      roomsFinished_(rooms_.with({"finished"})),
      // From a quarter of a second to about 17 minutes.
      matchWait_(registry_
                     .histogram("talvine_arena_match_wait_seconds",
                                "Time a player waited alone at a table until an opponent joined.",
                                server::metrics::exponentialBuckets(0.25, 2, 13))
                     .with()) {
    auto& calls =
        registry_.counter("talvine_arena_backend_calls_total",
                          "Calls to the backend's internal API, by operation and result.", {"operation", "result"});
    // Resolves each of the 9 operation and result pairs now, so counting a call is an array access
    // rather than a label lookup.
    for (std::size_t o = 0; o < kOperations.size(); ++o)
        for (std::size_t r = 0; r < kResults.size(); ++r) calls_[o][r] = &calls.with({kOperations[o], kResults[r]});
    auto& finished =
        registry_.counter("talvine_arena_games_finished_total", "Games the backend settled, by outcome.", {"outcome"});
    for (std::size_t i = 0; i < kOutcomes.size(); ++i) gamesFinished_[i] = &finished.with({kOutcomes[i]});
}

void ArenaMetrics::called(std::string_view operation, std::string_view result, const BackendAnswer& answer) {
    std::size_t o = 0;
    while (o < kOperations.size() && kOperations[o] != operation) ++o;
    // An operation outside the list is not counted at all.
    if (o == kOperations.size()) return;
    const bool ok = answer.reached && answer.status == "OK";
    // The indexes follow kResults: 0 ok, 1 refused, 2 unreached. An answer that arrived with a
    // status other than OK is refused.
    calls_[o][!answer.reached ? 2 : ok ? 0 : 1]->inc();
    if (!ok) return;
    if (operation == internal::op::GameStart) gamesStarted_.inc();
    // Only a settled finish gets here, so a refused or repeated attempt does not count as a
    // finished game. A result that is none of the outcomes matches nothing.
    if (operation == internal::op::GameFinish)
        for (std::size_t i = 0; i < kOutcomes.size(); ++i)
            if (kOutcomes[i] == result) gamesFinished_[i]->inc();
}

void ArenaMetrics::matched(std::int64_t waitedMs) {
    // The histogram is in seconds: 2500 ms is observed as 2.5.
    matchWait_.observe(static_cast<double>(waitedMs) / 1000.0);
}

void ArenaMetrics::held(const Held& now) {
    links_.set(static_cast<double>(now.links));
    sessions_.set(static_cast<double>(now.sessions));
    roomsWaiting_.set(static_cast<double>(now.roomsWaiting));
    roomsPlaying_.set(static_cast<double>(now.roomsPlaying));
    roomsFinished_.set(static_cast<double>(now.roomsFinished));
    settlements_.set(static_cast<double>(now.settlements));
    framesKept_.set(static_cast<double>(now.framesKept));
}

} // namespace talvine::arena
