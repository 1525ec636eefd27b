/*
 * Copies the configuration overrides held in the database into a local file, first in the
 * constructor and then whenever the stored revision differs from the last one applied. Both paths
 * go through apply(), which writes the file and remembers its revision. The repeating task starts
 * last, so check() finds the first copy already made.
 */
#include "backend/ConfigFollower.h"

#include <spdlog/spdlog.h>

#include "common/TextFile.h"

namespace talvine::backend {

ConfigFollower::ConfigFollower(PostgresStore& store, std::filesystem::path file)
    : store_(store), file_(std::move(file)) {
    auto stored = store_.configOverrides();
    // Revision 0 means the database holds no overrides yet, and only then is the local file read
    // and handed over.
    std::string local = stored.revision == 0 ? server::readTextFile(file_.string()).value_or("") : std::string();
    if (!local.empty()) {
        store_.changeConfigOverrides([&](const std::string&) { return local; });
        stored = store_.configOverrides();
    }
    apply(stored);
    constexpr std::chrono::seconds every{1};
    follower_.emplace(
        [this, every] {
            check();
            return std::optional<server::RepeatingTask::Pause>(every);
        },
        every);
}

ConfigFollower::~ConfigFollower() = default;

void ConfigFollower::apply(const PostgresStore::StoredConfig& c) {
    // Written before the revision is noted: if the write throws, revision_ stays old and the next
    // check tries again.
    server::replaceTextFile(file_.string(), c.body);
    revision_ = c.revision;
}

void ConfigFollower::check() {
    try {
        auto c = store_.configOverrides();
        if (failing_) spdlog::info("the configuration is read from the database again");
        failing_ = false;
        if (c.revision != revision_) {
            apply(c);
            spdlog::info("configuration revision {} from the database", c.revision);
        }
    } catch (const std::exception& e) {
        // Told once per outage, not every second.
        if (!failing_) spdlog::warn("the configuration could not be read from the database: {}", e.what());
        failing_ = true;
    }
}

} // namespace talvine::backend
