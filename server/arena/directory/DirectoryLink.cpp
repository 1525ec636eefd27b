/*
 * Runs directory jobs one at a time, in the order queued, on a single worker thread. call() queues
 * under the mutex; run() takes the front job, does it with the lock released and passes the
 * outcome to deliver_. stop() raises the flag under the same mutex and joins, so a job already
 * running ends first.
 */
#include "arena/directory/DirectoryLink.h"

#include <spdlog/spdlog.h>

namespace talvine::arena::directory {

namespace {
constexpr std::size_t kMaxQueued = 1000;
}

DirectoryLink::DirectoryLink(RoomDirectory& directory, Deliver deliver)
    : directory_(directory), deliver_(std::move(deliver)), thread_([this] { run(); }) {}

DirectoryLink::~DirectoryLink() {
    stop();
}

void DirectoryLink::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void DirectoryLink::call(std::function<void(RoomDirectory&)> work, std::function<void(bool)> done) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_ && jobs_.size() < kMaxQueued) {
            jobs_.push_back({std::move(work), std::move(done)});
            wake_.notify_one();
            return;
        }
    }
    // A refused job answers through deliver_ too, after the lock is released, so done never runs
    // inside call() by this code's own hand.
    if (done) deliver_([done = std::move(done)] { done(false); });
}

void DirectoryLink::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return; // what is queued is dropped: the node is going
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        bool ok = true;
        try {
            job.work(directory_);
            if (!lastError_.empty()) spdlog::info("the directory answers again");
            lastError_.clear();
        } catch (const std::exception& e) {
            ok = false;
            // A success clears lastError_, so the same failure is logged again after a recovery.
            if (lastError_ != e.what()) spdlog::error("the directory failed: {}", e.what());
            lastError_ = e.what();
        }
        if (job.done) deliver_([done = std::move(job.done), ok] { done(ok); });
    }
}

} // namespace talvine::arena::directory
