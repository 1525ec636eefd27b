#pragma once
// Which user a login token belongs to, remembered by the stores so that a request with a known token reads
// only its user's row, not the tokens table too. An entry is trusted only while the user's token
// generation (users.token_generation, read with the row) is the one it was remembered with: whatever ends
// a token's validity moves the generation on in the same transaction (the schema's triggers do it for
// every revoked or deleted token row, whoever changes it), so a token revoked through any process or
// replica is refused by every other at its next request, with no window. Entries also end where the token's idle time
// would, or where its last use is due to be stored again. Bounded: a full shard forgets an entry to make room.
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace talvine::backend {

class TokenCache {
public:
    struct Entry {
        std::int64_t userId = 0;
        std::int64_t generation = 0; // the user's token generation when the token was found valid
        std::int64_t lastUsedAt = 0; // the token's last use as stored then
    };
    static constexpr std::size_t kShards = 16;
    static constexpr std::size_t kPerShard = 4096;

    // The entry of a token (by its hash) while its stored last use still counts for now: not idle for
    // idleSeconds, and not yet due to be stored again (rules::lastUseDue).
    std::optional<Entry> find(const std::string& tokenHash, std::int64_t now, std::int64_t idleSeconds);
    void remember(const std::string& tokenHash, const Entry& entry);
    void forget(const std::string& tokenHash);
    std::size_t size();

private:
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, Entry> entries;
    };
    Shard& shardOf(const std::string& tokenHash);
    std::array<Shard, kShards> shards_;
};

} // namespace talvine::backend
