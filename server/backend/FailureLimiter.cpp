/*
 * Keeps the times of failures per key in the order reported: blocked drops expired ones from the
 * front and compares the rest with the maximum, and fail appends.
 */
#include "backend/FailureLimiter.h"

#include <iterator>

namespace talvine::backend {

bool FailureLimiter::blocked(const std::string& key, std::int64_t now, int max, std::int64_t window) {
    std::lock_guard lock(mutex_);
    auto it = failures_.find(key);
    if (it == failures_.end()) return false;
    auto& q = it->second;
    while (!q.empty() && q.front() <= now - window) q.pop_front();
    // Removing emptied keys keeps the map from growing with keys that no longer matter.
    if (q.empty()) {
        failures_.erase(it);
        return false;
    }
    return static_cast<int>(q.size()) >= max;
}

void FailureLimiter::fail(const std::string& key, std::int64_t now, std::int64_t window) {
    std::lock_guard lock(mutex_);
    if (failures_.size() > 100000) {
        // Bound the memory an attacker can make us hold: drop keys whose window has passed.
        for (auto it = failures_.begin(); it != failures_.end();)
            it = (it->second.empty() || it->second.back() <= now - window) ? failures_.erase(it) : std::next(it);
    }
    auto& q = failures_[key];
    q.push_back(now);
    // At most 1000 times are kept per key, so max must not exceed 1000.
    if (q.size() > 1000) q.pop_front();
}

void FailureLimiter::clear(const std::string& key) {
    std::lock_guard lock(mutex_);
    failures_.erase(key);
}

} // namespace talvine::backend
