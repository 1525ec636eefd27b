#pragma once
// A task that a thread of its own runs again and again, with a pause after each run, until its owner is
// destroyed: the destructor ends the pause at once, lets a run in progress finish, runs the last step and
// joins. Declare it after whatever the task uses, so it stops before they go.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace talvine::server {

class RepeatingTask {
public:
    using Pause = std::chrono::milliseconds;
    // task returns the pause before its next run; nullopt ends the repetition. The first run comes after
    // firstPause; last (if any) runs once on the task's thread when the repetition ends.
    explicit RepeatingTask(std::function<std::optional<Pause>()> task, Pause firstPause = Pause::zero(),
                           std::function<void()> last = {});
    ~RepeatingTask();
    RepeatingTask(const RepeatingTask&) = delete;
    RepeatingTask& operator=(const RepeatingTask&) = delete;

private:
    void run(Pause pause);

    std::function<std::optional<Pause>()> task_;
    std::function<void()> last_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_; // last: it starts once the members above exist
};

} // namespace talvine::server
