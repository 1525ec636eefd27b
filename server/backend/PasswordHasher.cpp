/*
 * Checks the hash settings and runs hashing jobs on a fixed set of threads. The queue, the busy
 * count and the stopping flag are shared under one mutex, which a worker lets go of while it runs
 * a job or its follow-up.
 */
#include "backend/PasswordHasher.h"

#include <spdlog/spdlog.h>

namespace talvine::backend {

std::string weakPasswordHashing(const PasswordHashSettings& s) {
    constexpr std::int64_t kMinMemKib = std::int64_t{19} * 1024, kMinOps = 2;
    if (s.memKib < kMinMemKib)
        return "password_hash.memlimit_kib is " + std::to_string(s.memKib) + ", below the minimum of " +
               std::to_string(kMinMemKib);
    if (s.ops < kMinOps)
        return "password_hash.opslimit is " + std::to_string(s.ops) + ", below the minimum of " +
               std::to_string(kMinOps);
    return {};
}

PasswordHasher::PasswordHasher(std::size_t workers, std::size_t maxWaiting) : maxWaiting_(maxWaiting) {
    // At least one thread is started even for 0 workers, or queued jobs would never run.
    for (std::size_t i = 0; i < std::max<std::size_t>(1, workers); ++i) threads_.emplace_back([this] { work(); });
}

PasswordHasher::~PasswordHasher() {
    stop();
}

// With 2 workers and maxWaiting 3, five jobs fit and the sixth is refused.
bool PasswordHasher::submit(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        // A free worker takes the job at once; otherwise it may wait its turn while there is room.
        if (busy_ + queue_.size() >= threads_.size() + maxWaiting_) return false;
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

void PasswordHasher::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ && threads_.empty()) return;
        stopping_ = true;
    }
    wake_.notify_all();
    // Joined threads stay in the vector, so a second stop, such as the destructor's, comes through
    // here again and joinable() skips them.
    for (auto& t : threads_)
        if (t.joinable()) t.join();
}

std::size_t PasswordHasher::inFlight() {
    std::lock_guard lock(mutex_);
    return busy_ + queue_.size();
}

void PasswordHasher::work() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return; // stopping, nothing left
        auto job = std::move(queue_.front());
        queue_.pop_front();
        ++busy_;
        lock.unlock();
        std::function<void()> then;
        try {
            then = job();
        } catch (const std::exception& e) {
            spdlog::error("password work failed: {}", e.what());
        }
        lock.lock();
        // A job that threw a std::exception still gives its place back, but leaves then empty, so
        // no follow-up runs.
        --busy_;
        if (then) {
            lock.unlock();
            then();
            lock.lock();
        }
    }
}

} // namespace talvine::backend
