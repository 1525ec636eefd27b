#pragma once
// The shared limits of a store that only one process uses (SQLite): kept in that process's memory,
// bounded against floods of made-up keys. Same meaning as the operations of Store.h.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "backend/Store.h"

namespace talvine::backend {

class ProcessLimits {
public:
    void updateLoginState(const std::vector<std::string>& numberKeys, const std::vector<std::string>& wideKeys,
                          std::int64_t since, const std::function<void(LoginState&)>& change);
    std::int64_t countRequest(const std::string& key, std::int64_t windowStart);
    void pruneLimits(std::int64_t windowStart, std::int64_t failuresBefore);

private:
    std::mutex loginMutex_;
    std::unordered_map<std::string, LoginKeyState> numbers_;
    std::unordered_map<std::string, std::vector<std::int64_t>> wide_;

    struct Count {
        std::int64_t start = 0;
        std::int64_t n = 0;
    };
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, Count> counts;
    };
    std::array<Shard, 16> shards_;
};

} // namespace talvine::backend
