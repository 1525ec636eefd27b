#pragma once
// Shared by the form API's files: the limits and the leaderboards kept across requests, and what one action knows while
// it runs (the configuration it started with, the caller, the token's user). The context is copied into work that
// finishes later, so it holds no reference into the request.
#include "backend/FormApi.h"
#include "backend/LeaderboardCache.h"
#include "backend/LoginGate.h"
#include "backend/PasswordHasher.h"
#include "backend/RateLimiter.h"
#include "backend/UsageLog.h"

namespace talvine::backend {

struct FormApi::Limits {
    Limits(Store& store, std::size_t hashWorkers, std::size_t hashWaiting)
        : login(store), open(store), hasher(hashWorkers, hashWaiting), usage(store), boards(store) {}
    LoginGate login;
    RateLimiter open; // actions without a login, per device and per client address; player actions per user
    PasswordHasher hasher;
    UsageLog usage;
    LeaderboardCache boards;
    unsigned long long hashOps = 2; // argon2id passes, read at start
    std::size_t hashMemBytes = 0;   // argon2id memory, read at start
};

struct FormApi::Context {
    server::ConfigSnapshot cfgSnap;
    const nlohmann::json& cfg() const { return *cfgSnap.root; }
    std::string device;
    std::string gameVersion;
    std::string clientAddress; // as the per-address limits count it: an IPv6 client by its prefix
    std::int64_t now = 0;
    std::optional<UserRecord> user; // the token's user, for actions that need a login
};

} // namespace talvine::backend
