#pragma once
// Work handed to the main thread by other threads (HTTP replies, sign-in completions, room
// events), drained once a frame by the engine. Threads hold the queue weakly: work posted after the
// engine is gone is dropped instead of touching freed memory.
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/engine/Lifetime.h"

namespace talvine::engine {

class MainQueue {
public:
    void post(std::function<void()> work) {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
    }
    std::vector<std::function<void()>> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(work_, {});
    }

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> work_;
};

// A function any thread may call: each call is handed to the main thread, where the callback runs
// if its owner is still alive.
template <class... Args>
std::function<void(Args...)> onMainThread(std::weak_ptr<MainQueue> queue, Callback<void(Args...)> callback) {
    return [queue = std::move(queue), callback = std::move(callback)](Args... args) {
        if (auto q = queue.lock())
            q->post([callback, ... args = std::move(args)]() mutable { callback(std::move(args)...); });
    };
}

} // namespace talvine::engine
