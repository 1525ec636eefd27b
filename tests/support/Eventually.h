#pragma once
// Waiting on another thread or process (a server's reply, a row it writes, a link it notices gone): the
// predicate is asked again until it holds or the real-time limit passes. Only for what the test cannot
// step itself; a timer of the system under test runs on its hand-advanced clock instead.
#include <chrono>
#include <thread>
#include <utility>

namespace talvine::test {

// True as soon as predicate() is; false when it still is not after limit. `between` runs before each
// retry (advance an engine, pump a queue); the poll pauses briefly so the other side gets the core.
template <class Predicate, class Between>
bool eventually(Predicate&& predicate, std::chrono::milliseconds limit, Between&& between) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        between();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

template <class Predicate>
bool eventually(Predicate&& predicate, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return eventually(std::forward<Predicate>(predicate), limit, [] {});
}

} // namespace talvine::test
