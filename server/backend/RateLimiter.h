#pragma once
// Requests per key within a window of the clock, for the actions anyone may send without a login. The
// counts live in the store, so the limit holds across replicas.
#include <cstdint>
#include <string>

#include "backend/Store.h"

namespace talvine::backend {

class RateLimiter {
public:
    explicit RateLimiter(Store& store) : store_(store) {}
    // The start of the window of that length that `now` falls in.
    static std::int64_t windowStart(std::int64_t window, std::int64_t now) { return now - now % window; }
    // Counts the request under key (refused ones too) and says whether key is within max in the current window.
    bool allow(const std::string& key, int max, std::int64_t window, std::int64_t now);

private:
    Store& store_;
};

} // namespace talvine::backend
