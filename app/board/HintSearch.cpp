/*
 * Feeds a worker thread through a slot that holds one job. find and cancel change job_ and stop_
 * under the mutex; run takes the job under it too but searches with the lock released, so callers
 * do not wait for a search.
 */
#include "board/HintSearch.h"

#include <utility>

#include "rules/Solver.h"

namespace talvine::board {

HintSearch::~HintSearch() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        job_.reset();
        // Without this, the join below would wait until the search under way had finished by
        // itself.
        stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void HintSearch::find(const Position& position, std::function<void(int)> done) {
    {
        std::lock_guard lock(mutex_);
        // A job still waiting in the slot is replaced, and its done is not called.
        job_ = Job{position, std::move(done)};
        stop_ = true; // the search under way, if any, gives way
        if (!thread_.joinable()) {
            player_.stopWhen(&stop_);
            thread_ = std::thread([this] { run(); });
        }
    }
    wake_.notify_one();
}

void HintSearch::cancel() {
    std::lock_guard lock(mutex_);
    job_.reset();
    stop_ = true;
}

void HintSearch::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return quit_ || job_; });
            if (quit_) return;
            job = std::move(*job_);
            job_.reset();
            // Cleared under the lock that took the job, so a find or cancel that comes later sets
            // it again and stops this search.
            stop_ = false;
        }
        try {
            const int column = player_.chooseColumn(job.position);
            if (!stop_) job.done(column);
        } catch (const Solver::Stopped&) {
            // Given way to a newer search, a cancel or the end.
        }
    }
}

} // namespace talvine::board
