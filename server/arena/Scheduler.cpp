/*
 * Keeps timers in a map ordered by due time, then id, beside a map from id to due time that lets
 * cancel find an entry by id alone.
 */
#include "arena/Scheduler.h"

#include <stdexcept>

namespace talvine::arena {

TimerId Scheduler::at(Millis due, std::function<void()> action) {
    const TimerId id = nextId_++;
    byDue_.emplace(std::pair{due, id}, std::move(action));
    dueOf_.emplace(id, due);
    if (onEarliest && byDue_.begin()->first.second == id) onEarliest();
    return id;
}

void Scheduler::cancel(TimerId& id) {
    if (auto it = dueOf_.find(id); it != dueOf_.end()) {
        byDue_.erase({it->second, id});
        dueOf_.erase(it);
    }
    id = 0;
}

void Scheduler::runDue() {
    const Millis t = now();
    while (!byDue_.empty() && byDue_.begin()->first.first <= t) {
        // Out of both maps before it runs, so the action may add or cancel timers, even its own.
        auto node = byDue_.extract(byDue_.begin());
        dueOf_.erase(node.key().second);
        node.mapped()();
    }
}

void Scheduler::advanceTo(Millis target) {
    server::ManualClock* hand = clock_.manual();
    if (!hand) throw std::logic_error("only a hand-advanced clock is moved by the scheduler");
    while (!byDue_.empty() && byDue_.begin()->first.first <= target) {
        // The clock is not set back here: at 500, a timer due at 300 runs at 500, while one due at
        // 700 moves it first.
        if (byDue_.begin()->first.first > now()) hand->setMillis(byDue_.begin()->first.first);
        runDue();
    }
    if (target > now()) hand->setMillis(target);
}

bool Scheduler::nextDue(Millis& due) const {
    if (byDue_.empty()) return false;
    due = byDue_.begin()->first.first;
    return true;
}

} // namespace talvine::arena
