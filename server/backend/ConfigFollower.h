#pragma once
// A replica's copy of the live configuration kept in step with the database: the overrides are read
// every second and, when their revision moved, written over the data folder's config.json, which the
// configuration store reads again. A folder that held overrides before the database did hands them over
// once, at the start.
#include <cstdint>
#include <filesystem>
#include <optional>

#include "backend/PostgresStore.h"
#include "common/RepeatingTask.h"

namespace talvine::backend {

class ConfigFollower {
public:
    // Brings file up to date before it returns, then follows on a thread of its own.
    ConfigFollower(PostgresStore& store, std::filesystem::path file);
    ~ConfigFollower();
    ConfigFollower(const ConfigFollower&) = delete;
    ConfigFollower& operator=(const ConfigFollower&) = delete;

private:
    void apply(const PostgresStore::StoredConfig& c);
    void check();

    PostgresStore& store_;
    std::filesystem::path file_;
    std::int64_t revision_ = 0;
    bool failing_ = false;
    std::optional<server::RepeatingTask> follower_; // last: stops before what it reads goes
};

} // namespace talvine::backend
