#include "backend/ConfigFollower.h"

#include "common/TextFile.h"

#include <spdlog/spdlog.h>

namespace talvine::backend {

ConfigFollower::ConfigFollower(PostgresStore& store, std::filesystem::path file)
    : store_(store), file_(std::move(file)) {
    auto stored = store_.configOverrides();
    std::string local = stored.revision == 0 ? server::readTextFile(file_.string()).value_or("") : std::string();
    if (!local.empty()) {
        store_.changeConfigOverrides([&](const std::string&) { return local; });
        stored = store_.configOverrides();
    }
    apply(stored);
    thread_ = std::thread([this] { follow(); });
}

ConfigFollower::~ConfigFollower() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ConfigFollower::apply(const PostgresStore::StoredConfig& c) {
    server::replaceTextFile(file_.string(), c.body);
    revision_ = c.revision;
}

void ConfigFollower::follow() {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_; })) {
        lock.unlock();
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
        lock.lock();
    }
}

} // namespace talvine::backend
