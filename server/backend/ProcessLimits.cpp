/*
 * Holds login state and request counts in this process's memory, so they are gone when it ends.
 * Login state lives in two maps behind one mutex: updateLoginState copies out the entries asked
 * for, lets the caller change the copy and writes it back under the same lock. Request counts are
 * spread over shards by key hash, each with its own mutex, so different keys seldom wait for each
 * other. Old entries leave through pruneLimits, or sooner once a map outgrows its limit.
 */
#include "backend/ProcessLimits.h"

#include <algorithm>

namespace talvine::backend {

namespace {
// Bounds the memory a flood of made-up numbers, devices and addresses can make us hold.
constexpr std::size_t kMaxLoginKeys = 200000;
constexpr std::size_t kMaxCountsPerShard = 50000;
} // namespace

void ProcessLimits::updateLoginState(const std::vector<std::string>& numberKeys,
                                     const std::vector<std::string>& wideKeys, std::int64_t since,
                                     const std::function<void(LoginState&)>& change) {
    std::lock_guard lock(loginMutex_);
    if (numbers_.size() > kMaxLoginKeys)
        std::erase_if(numbers_, [&](const auto& kv) { return kv.second.nextAt <= since && kv.second.last <= since; });
    if (wide_.size() > kMaxLoginKeys)
        std::erase_if(wide_, [&](const auto& kv) { return kv.second.empty() || kv.second.back() <= since; });
    LoginState state;
    for (const auto& k : numberKeys)
        if (auto it = numbers_.find(k); it != numbers_.end()) state.numbers[k] = it->second;
    for (const auto& k : wideKeys)
        if (auto it = wide_.find(k); it != wide_.end()) {
            // Relies on times held oldest first: with since 100, {90, 100, 130} is cut to {130}.
            auto& q = it->second;
            q.erase(q.begin(), std::find_if(q.begin(), q.end(), [&](std::int64_t at) { return at > since; }));
            if (!q.empty()) state.wide[k] = q;
        }
    // Runs with loginMutex_ held, so change must not call updateLoginState or pruneLimits. If it
    // throws, nothing is written back.
    change(state);
    // A key that change removed from state is forgotten; one it added outside numberKeys is
    // ignored.
    for (const auto& k : numberKeys) {
        auto it = state.numbers.find(k);
        if (it == state.numbers.end())
            numbers_.erase(k);
        else
            numbers_[k] = it->second;
    }
    for (const auto& k : wideKeys) {
        auto it = state.wide.find(k);
        if (it == state.wide.end() || it->second.empty())
            wide_.erase(k);
        else
            wide_[k] = std::move(it->second);
    }
}

std::int64_t ProcessLimits::countRequest(const std::string& key, std::int64_t windowStart) {
    auto& shard = shards_[std::hash<std::string>{}(key) % shards_.size()];
    std::lock_guard lock(shard.mutex);
    if (shard.counts.size() > kMaxCountsPerShard)
        std::erase_if(shard.counts, [&](const auto& kv) { return kv.second.start < windowStart; });
    auto& c = shard.counts[key];
    // A count left from another window restarts, so a window's first request returns 1.
    if (c.start != windowStart) c = {windowStart, 0};
    return ++c.n;
}

void ProcessLimits::pruneLimits(std::int64_t windowStart, std::int64_t failuresBefore) {
    for (auto& shard : shards_) {
        std::lock_guard lock(shard.mutex);
        std::erase_if(shard.counts, [&](const auto& kv) { return kv.second.start < windowStart; });
    }
    std::lock_guard lock(loginMutex_);
    std::erase_if(numbers_, [&](const auto& kv) { return kv.second.last <= failuresBefore; });
    std::erase_if(wide_, [&](const auto& kv) { return kv.second.empty() || kv.second.back() <= failuresBefore; });
}

} // namespace talvine::backend
