#pragma once
// Password hashes (argon2id, tens of MiB each) on a few threads of their own, so a flood of logins can
// take neither the request threads nor unbounded memory: at most `workers` hashes run at once, up to
// `maxWaiting` more wait, and anything beyond is refused at once.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backend/ServiceSettings.h"

namespace talvine::backend {

// Empty when the settings reach OWASP's minimum for argon2id (19 MiB, 2 passes), else what falls short.
std::string weakPasswordHashing(const PasswordHashSettings& s);

class PasswordHasher {
public:
    PasswordHasher(std::size_t workers, std::size_t maxWaiting);
    ~PasswordHasher();
    PasswordHasher(const PasswordHasher&) = delete;
    PasswordHasher& operator=(const PasswordHasher&) = delete;

    // Runs job on a hashing thread, then what it returns once its place in the pool is free again (so a
    // reply sent from there never finds the pool still full); false (and job dropped) when the pool is
    // full or stopped.
    using Job = std::function<std::function<void()>()>;
    bool submit(Job job);
    // Runs what is queued, then ends the threads; later submissions are refused.
    void stop();

    std::size_t workers() const { return threads_.size(); }
    // Hashes running and waiting now.
    std::size_t inFlight();

private:
    void work();

    std::size_t maxWaiting_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    std::size_t busy_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace talvine::backend
