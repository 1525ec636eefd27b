#include "backend/RateLimiter.h"

#include <algorithm>
#include <functional>

namespace talvine::backend {

bool RateLimiter::allow(const std::string& key, int max, std::int64_t window, std::int64_t now) {
    window = std::max<std::int64_t>(1, window);
    std::int64_t start = now - now % window;
    auto& shard = shards_[std::hash<std::string>{}(key) % shards_.size()];
    std::lock_guard lock(shard.mutex);
    // Bounds the memory a flood of made-up devices can make us hold.
    if (shard.counts.size() > 50000)
        std::erase_if(shard.counts, [&](const auto& kv) { return kv.second.start < start; });
    auto& c = shard.counts[key];
    if (c.start != start) c = {start, 0};
    if (c.n >= max) return false;
    ++c.n;
    return true;
}

} // namespace talvine::backend
