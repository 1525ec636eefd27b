#pragma once
// The usage log ("ADD_ACTION") written in groups: the rows of requests that arrive together go into one
// transaction on a writer thread of its own, and each request is answered only once its row is committed.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "backend/Store.h"

namespace talvine::backend {

class UsageLog {
public:
    explicit UsageLog(Store& store, std::size_t maxGroup = 1024);
    ~UsageLog();
    UsageLog(const UsageLog&) = delete;
    UsageLog& operator=(const UsageLog&) = delete;

    // done(true) once the row is committed, done(false) when it could not be written or the log stopped.
    void add(UsageRow row, std::function<void(bool)> done);
    // Writes what is queued, then ends the writer.
    void stop();

private:
    void write();

    Store& store_;
    std::size_t maxGroup_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::pair<UsageRow, std::function<void(bool)>>> queue_;
    bool stopping_ = false;
    std::thread writer_;
};

} // namespace talvine::backend
