/*
 * Runs the task on the thread started by the constructor, using wake_ both as the pause and as the
 * stop signal.
 */
#include "common/RepeatingTask.h"

#include <utility>

namespace talvine::server {

RepeatingTask::RepeatingTask(std::function<std::optional<Pause>()> task, Pause firstPause, std::function<void()> last)
    : task_(std::move(task)), last_(std::move(last)), thread_([this, firstPause] { run(firstPause); }) {}

RepeatingTask::~RepeatingTask() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void RepeatingTask::run(Pause pause) {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, pause, [this] { return stopping_; })) {
        // The task runs unlocked so the destructor can set stopping_ meanwhile; the next wait_for
        // tests it before pausing.
        lock.unlock();
        const std::optional<Pause> next = task_();
        lock.lock();
        if (!next) break;
        pause = *next;
    }
    lock.unlock();
    if (last_) last_();
}

} // namespace talvine::server
