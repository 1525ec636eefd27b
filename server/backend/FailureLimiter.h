/*
 * Declares a thread-safe limiter whose caller supplies the time, the window and the maximum, so
 * nothing here reads a clock or the configuration.
 */
#pragma once
// Failed attempts per key within a sliding window.
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace talvine::backend {

class FailureLimiter {
public:
    bool blocked(const std::string& key, std::int64_t now, int max, std::int64_t window);
    void fail(const std::string& key, std::int64_t now, std::int64_t window);
    void clear(const std::string& key);

private:
    // Held throughout each method below, as blocked also modifies failures_.
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<std::int64_t>> failures_;
};

} // namespace talvine::backend
