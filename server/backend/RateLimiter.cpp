/*
 * Counts each request in the store before comparing: with max 3, the fourth in a window gets 4 and
 * is refused.
 */
#include "backend/RateLimiter.h"

#include "backend/Values.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace talvine::backend {

std::int64_t RateLimiter::windowSeconds(const nlohmann::json& cfg) {
    return std::max<std::int64_t>(1, cfgInt(cfg, "rate", "window_seconds", 60));
}

bool RateLimiter::allow(const std::string& key, int max, std::int64_t window, std::int64_t now) {
    // windowStart takes a remainder by window, so zero must not reach it.
    window = std::max<std::int64_t>(1, window);
    return store_.countRequest(key, windowStart(window, now)) <= max;
}

} // namespace talvine::backend
