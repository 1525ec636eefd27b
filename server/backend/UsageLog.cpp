/*
 * Hands rows from the calling threads to one writer thread through a queue under a mutex, and
 * reports each row's outcome through its callback. add() queues and wakes, write() takes groups of
 * up to maxGroup_ rows, and stop() sets the flag and joins the writer.
 */
#include "backend/UsageLog.h"

#include <spdlog/spdlog.h>

#include "common/Sqlite.h"

namespace talvine::backend {

UsageLog::UsageLog(Store& store, std::size_t maxGroup) : store_(store), maxGroup_(maxGroup) {
    writer_ = std::thread([this] { write(); });
}

UsageLog::~UsageLog() {
    stop();
}

void UsageLog::add(UsageRow row, std::function<void(bool)> done) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            queue_.emplace_back(std::move(row), std::move(done));
            // A moved-from std::function has no specified state, so it is cleared for the test
            // below to mean "not queued".
            done = nullptr;
        }
    }
    if (done) return done(false);
    wake_.notify_one();
}

void UsageLog::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (writer_.joinable()) writer_.join();
}

void UsageLog::write() {
    std::vector<std::pair<UsageRow, std::function<void(bool)>>> group;
    std::vector<UsageRow> rows;
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // An empty queue here means stopping, so rows queued before stop() are still written.
        if (queue_.empty()) return;
        // Everything that arrived while the last group was being committed goes in this one.
        auto n = static_cast<std::ptrdiff_t>(std::min(queue_.size(), maxGroup_));
        group.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.begin() + n));
        queue_.erase(queue_.begin(), queue_.begin() + n);
        // Storing and callbacks run unlocked, so add() can go on queuing meanwhile.
        lock.unlock();
        rows.clear();
        for (const auto& [row, _] : group) rows.push_back(row);
        bool written = false;
        try {
            store_.addUsage(rows);
            written = true;
        } catch (const std::exception& e) {
            spdlog::error("usage log: {} rows not written: {}", rows.size(), e.what());
        }
        for (auto& [_, done] : group) done(written);
        group.clear();
        lock.lock();
    }
}

} // namespace talvine::backend
