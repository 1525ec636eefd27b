#pragma once
// The directory's calls made on a worker thread, so the arena's thread never waits for the database; each
// call's end is handed back to the arena's thread through `deliver`, with whether it succeeded (an error is
// logged once per kind of failure in a row, not once per call).
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "arena/directory/RoomDirectory.h"

namespace talvine::arena::directory {

class DirectoryLink {
public:
    using Deliver = std::function<void(std::function<void()>)>;
    DirectoryLink(RoomDirectory& directory, Deliver deliver);
    ~DirectoryLink();
    DirectoryLink(const DirectoryLink&) = delete;
    DirectoryLink& operator=(const DirectoryLink&) = delete;

    // work runs on the worker with the directory; done(ok) on the arena's thread (ok false: it threw, or the
    // link is stopping or over its queue).
    void call(std::function<void(RoomDirectory&)> work, std::function<void(bool ok)> done);
    void stop();

private:
    struct Job {
        std::function<void(RoomDirectory&)> work;
        std::function<void(bool)> done;
    };
    void run();

    RoomDirectory& directory_;
    Deliver deliver_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::string lastError_; // the worker's own
    std::thread thread_;    // last: it reads the members above
};

} // namespace talvine::arena::directory
