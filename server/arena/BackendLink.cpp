/*
 * Carries JSON calls to the backend's internal API over HTTP, so the arena's thread never waits
 * for a reply. call() queues a job, a worker posts it, reports it to the observer and hands the
 * callback to the deliver function, which decides where it runs. A mutex and condition variable
 * guard the queue and the stopping flag. callNow() skips the queue and blocks its caller instead.
 */
#include "arena/BackendLink.h"

#include <stdexcept>

#include "common/LoopbackClient.h"
#include "common/RequestId.h"
#include "protocol/InternalApi.h"

namespace talvine::arena {

namespace {
// Bounds the backlog when the backend is slower than the calls; a call beyond it fails at once.
constexpr std::size_t kMaxQueued = 10'000;
}

BackendLink::BackendLink(const std::string& url, std::string secret, int threads, Deliver deliver)
    : secret_(std::move(secret)), deliver_(std::move(deliver)) {
    const std::string scheme = "http://";
    if (url.rfind(scheme, 0) != 0) throw std::invalid_argument("the backend URL must be http://HOST:PORT");
    std::string rest = url.substr(scheme.size());
    if (auto slash = rest.find('/'); slash != std::string::npos) rest.resize(slash);
    const auto colon = rest.rfind(':');
    if (colon == std::string::npos || colon == 0) throw std::invalid_argument("the backend URL must name a port");
    host_ = rest.substr(0, colon);
    if (host_ == "localhost") host_ = "127.0.0.1";
    const int port = std::stoi(rest.substr(colon + 1));
    if (port <= 0 || port > 65535) throw std::invalid_argument("the backend port must be 1 to 65535");
    port_ = static_cast<unsigned short>(port);
    // Started last, because work() reads host_ and port_ as soon as it runs.
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

BackendLink::~BackendLink() {
    stop();
}

void BackendLink::stop() {
    {
        // Setting the flag under the mutex keeps a worker from missing the wake-up between testing
        // its condition and going to sleep.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    // Makes a second stop(), such as the destructor's, find nothing to join.
    threads_.clear();
}

void BackendLink::call(std::string_view operation, nlohmann::json body, std::function<void(BackendAnswer)> done) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_ && jobs_.size() < kMaxQueued) {
            std::string result;
            // Kept apart from the serialised body so that the observer can label the call without
            // parsing it again.
            if (auto r = body.find("result"); body.is_object() && r != body.end() && r->is_string()) result = *r;
            jobs_.push_back(
                {std::string(operation), body.dump(), std::move(result), server::currentRequestId(), std::move(done)});
            wake_.notify_one();
            return;
        }
    }
    // A call refused while stopping or over the limit still gets its callback, with a default
    // answer and through deliver_, outside the lock.
    deliver_([done = std::move(done)] { done({}); });
}

BackendAnswer BackendLink::callNow(std::string_view operation, const nlohmann::json& body) {
    server::LoopbackClient client(host_, port_);
    return post(&client, std::string(operation), body.dump(), server::currentRequestId());
}

BackendAnswer BackendLink::post(void* c, const std::string& operation, const std::string& body,
                                const std::string& requestId) {
    auto& client = *static_cast<server::LoopbackClient*>(c);
    BackendAnswer answer;
    try {
        std::vector<std::pair<std::string, std::string>> headers = {{"Authorization", "Bearer " + secret_}};
        if (!requestId.empty()) headers.emplace_back("X-Request-Id", requestId);
        auto reply = client.request("POST", std::string(protocol::internal::BasePath) + operation, body,
                                    "application/json", headers);
        // A 5xx (the database busy or its link broken, a balancer with no replica) leaves the call undone or
        // in doubt: the caller may repeat it, as it repeats one that got no answer.
        if (reply.status >= 500) return answer;
        // Parsed without exceptions: malformed JSON comes back as discarded and counts as no
        // answer, like a body that is not an object.
        auto json = nlohmann::json::parse(reply.body, nullptr, false);
        if (json.is_discarded() || !json.is_object()) return answer;
        answer.reached = true;
        answer.status = json.value("status", "");
        if (auto d = json.find("data"); d != json.end()) answer.data = *d;
    } catch (const std::exception&) {
        // reached may already be true here, since value() throws when status is present but not a
        // string.
        answer.reached = false;
    }
    return answer;
}

void BackendLink::work() {
    server::LoopbackClient client(host_, port_);
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            // Stopping alone does not end a worker: the jobs already queued are sent first.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        BackendAnswer answer = post(&client, job.operation, job.body, job.requestId);
        if (observe) observe(job.operation, job.result, answer);
        // The callback runs under the request id of the original caller, which was saved when the
        // job was queued.
        deliver_([done = std::move(job.done), answer = std::move(answer), id = std::move(job.requestId)]() mutable {
            server::RequestScope scope(std::move(id));
            done(std::move(answer));
        });
    }
}

} // namespace talvine::arena
