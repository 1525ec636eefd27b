#pragma once
// One-shot timers of the arena on its clock, run on the arena's thread. With the steady clock the arena
// wakes for the next due timer; with a hand-advanced clock advanceTo() runs every timer due on the way,
// in order, each seeing the clock at its own due time. Every time of the arena is in milliseconds.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "common/ServerClock.h"

namespace talvine::arena {

using server::Millis;
using TimerId = std::uint64_t;

// The wait before the next try of a call that got no answer: 1 s doubling to 30 s.
inline Millis retryDelay(int tries) {
    constexpr Millis kLongest = 30'000;
    return std::min<Millis>(kLongest, Millis{1000} << std::min(tries, 5));
}

class Scheduler {
public:
    explicit Scheduler(server::Clock& clock) : clock_(clock) {}

    Millis now() const { return clock_.millis(); }
    TimerId after(Millis delay, std::function<void()> action) { return at(now() + delay, std::move(action)); }
    TimerId at(Millis due, std::function<void()> action);
    void cancel(TimerId& id); // and clears id
    // Runs the timers due by now.
    void runDue();
    // A hand-advanced clock (only): moves it to target, running the timers due on the way.
    void advanceTo(Millis target);
    // When the next timer is due; nothing when none is waiting.
    bool nextDue(Millis& due) const;
    std::size_t size() const { return byDue_.size(); }
    // Called when a new timer becomes the earliest (the arena's thread re-arms its wake-up).
    std::function<void()> onEarliest;

private:
    server::Clock& clock_;
    TimerId nextId_ = 1;
    std::map<std::pair<Millis, TimerId>, std::function<void()>> byDue_;
    std::map<TimerId, Millis> dueOf_;
};

} // namespace talvine::arena
