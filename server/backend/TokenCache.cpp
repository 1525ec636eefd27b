/*
 * Keeps token entries in hash-selected shards, each with its own mutex, so lookups of tokens in
 * different shards don't wait for each other. Each operation picks the shard first and then locks
 * it, since shardOf itself takes no lock.
 */
#include "backend/TokenCache.h"

#include <functional>

#include "backend/StoreRules.h"

namespace talvine::backend {

TokenCache::Shard& TokenCache::shardOf(const std::string& tokenHash) {
    return shards_[std::hash<std::string>{}(tokenHash) % kShards];
}

std::optional<TokenCache::Entry> TokenCache::find(const std::string& tokenHash, std::int64_t now,
                                                  std::int64_t idleSeconds) {
    Shard& s = shardOf(tokenHash);
    std::lock_guard lock(s.mutex);
    const auto it = s.entries.find(tokenHash);
    if (it == s.entries.end()) return std::nullopt;
    // With an idle limit of 30 days, the entry is dropped once its stored last use is a day old.
    if (rules::tokenIdle(it->second.lastUsedAt, now, idleSeconds) ||
        rules::lastUseDue(it->second.lastUsedAt, now, idleSeconds)) {
        s.entries.erase(it);
        return std::nullopt;
    }
    return it->second;
}

void TokenCache::remember(const std::string& tokenHash, const Entry& entry) {
    Shard& s = shardOf(tokenHash);
    std::lock_guard lock(s.mutex);
    // Replacing a known token needs no room; otherwise an arbitrary entry goes, not the oldest.
    if (s.entries.size() >= kPerShard && !s.entries.contains(tokenHash)) s.entries.erase(s.entries.begin());
    s.entries.insert_or_assign(tokenHash, entry);
}

void TokenCache::forget(const std::string& tokenHash) {
    Shard& s = shardOf(tokenHash);
    std::lock_guard lock(s.mutex);
    s.entries.erase(tokenHash);
}

std::size_t TokenCache::size() {
    std::size_t n = 0;
    for (auto& s : shards_) {
        std::lock_guard lock(s.mutex);
        n += s.entries.size();
    }
    return n;
}

} // namespace talvine::backend
