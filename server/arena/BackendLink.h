#pragma once
// The arena's calls to the backend's internal API (protocol/InternalApi.h), made on worker threads so the
// arena's thread never waits; each answer is handed back to the arena's thread through `deliver`.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace talvine::arena {

struct BackendAnswer {
    bool reached = false; // false: no answer (down, time-out, not JSON)
    std::string status;   // "OK", "NOT_OK", "NOT_VALID"
    nlohmann::json data;
};

class BackendLink {
public:
    using Deliver = std::function<void(std::function<void()>)>;
    // url: http://HOST:PORT (plain HTTP on a trusted network); throws std::invalid_argument otherwise.
    BackendLink(const std::string& url, std::string secret, int threads, Deliver deliver);
    ~BackendLink();
    BackendLink(const BackendLink&) = delete;
    BackendLink& operator=(const BackendLink&) = delete;

    // Posts body to the operation; done runs on the arena's thread. Queue full: done(unreached) at once.
    void call(std::string_view operation, nlohmann::json body, std::function<void(BackendAnswer)> done);
    // The same, waiting for the answer (shutdown only).
    BackendAnswer callNow(std::string_view operation, const nlohmann::json& body);
    void stop();
    // Told of every call's answer on the worker thread that made it, with the "result" its body named
    // (the metrics page); set before the first call.
    std::function<void(std::string_view operation, std::string_view result, const BackendAnswer&)> observe;

private:
    struct Job {
        std::string operation;
        std::string body;
        std::string result;    // the body's "result", if any
        std::string requestId; // of the client request it serves: sent along, and set for its answer
        std::function<void(BackendAnswer)> done;
    };
    BackendAnswer post(void* client, const std::string& operation, const std::string& body,
                       const std::string& requestId);
    void work();

    std::string host_;
    unsigned short port_ = 0;
    std::string secret_;
    Deliver deliver_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace talvine::arena
