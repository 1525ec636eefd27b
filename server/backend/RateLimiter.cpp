/*
 * Allows or refuses a request by the count the store returns for its key and clock window.
 */
#include "backend/RateLimiter.h"

#include <algorithm>

namespace talvine::backend {

bool RateLimiter::allow(const std::string& key, int max, std::int64_t window, std::int64_t now) {
    // A window of zero would make windowStart divide by zero, so the shortest is 1.
    window = std::max<std::int64_t>(1, window);
    return store_.countRequest(key, windowStart(window, now)) <= max;
}

} // namespace talvine::backend
