#pragma once
// The practice hint's search: the perfect player's column (the Hard computer's opening book, then its exact
// solver) for the side to move, found on a thread of its own, since an early position outside the book can
// take the solver seconds or minutes. One search at a time: a new one, cancel() or the end of the object
// stops the one under way within a few thousand positions. The thread starts with the first search and keeps
// the solver's table from hint to hint.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "rules/HardPlayer.h"
#include "rules/Position.h"

namespace talvine::board {

class HintSearch {
public:
    HintSearch() = default;
    ~HintSearch();
    HintSearch(const HintSearch&) = delete;
    HintSearch& operator=(const HintSearch&) = delete;

    // Searches position (not over); done(column) runs on the search's thread once found, unless the search was
    // stopped first: wrap it with engine::onMainThread.
    void find(const Position& position, std::function<void(int)> done);
    // Stops the search under way; its done is never called.
    void cancel();

private:
    struct Job {
        Position position;
        std::function<void(int)> done;
    };
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> job_;
    bool quit_ = false;
    std::atomic<bool> stop_{false};
    HardPlayer player_; // used on the thread only
    std::thread thread_;
};

} // namespace talvine::board
