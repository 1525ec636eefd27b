#pragma once
// Requests per key within a window of the clock, for the actions anyone may send without a login.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace talvine::backend {

class RateLimiter {
public:
    // True (and counted) while key has had fewer than max requests in the current window.
    bool allow(const std::string& key, int max, std::int64_t window, std::int64_t now);

private:
    struct Count {
        std::int64_t start = 0;
        int n = 0;
    };
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, Count> counts;
    };
    std::array<Shard, 16> shards_;
};

} // namespace talvine::backend
