/*
 * Keeps timers in two maps that change together: byDue_ orders them by due time and then id, so
 * equal times run in the order they were added, and dueOf_ finds an id's due time for cancel().
 */
#include "arena/Scheduler.h"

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
        // Taken out of both maps before it runs, so the action may add or cancel timers, even
        // under its own id.
        auto node = byDue_.extract(byDue_.begin());
        dueOf_.erase(node.key().second);
        node.mapped()();
    }
}

void Scheduler::advanceTo(Millis target) {
    while (!byDue_.empty() && byDue_.begin()->first.first <= target) {
        // An overdue timer must not turn the clock back.
        if (byDue_.begin()->first.first > now()) clock_.set(byDue_.begin()->first.first);
        runDue();
    }
    if (target > now()) clock_.set(target);
}

bool Scheduler::nextDue(Millis& due) const {
    if (byDue_.empty()) return false;
    due = byDue_.begin()->first.first;
    return true;
}

} // namespace talvine::arena
