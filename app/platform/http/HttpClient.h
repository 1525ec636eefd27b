#pragma once
// HTTP client on one worker thread (libcurl multi interface). Requests run concurrently; each
// finishes by calling its own callback exactly once, ON THE WORKER THREAD: callers that touch app
// state hand the response to the main-thread queue. A callback must not destroy the client.
//
// Safety rules: https verifies the peer certificate and host name; plain http is refused unless the
// host is loopback (127.0.0.0/8, ::1, localhost); other schemes are refused; redirects are not
// followed. Refused requests never touch the network and call back with a transport failure.
// Replies larger than maxReplyBytes fail. Destroying the client cancels whatever is in flight
// without calling those callbacks.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvine::http {

struct HttpResponse {
    // A reply arrived (whatever its status). False: no connection, time-out, refused, reply too large...
    bool transportOk = false;
    long status = 0;
    // The reply's bytes, unchanged (binary-safe).
    std::string body;
    // Why the transport failed; for a reply with status 400 or above, "HTTP status N".
    std::string error;
};

struct HttpOptions {
    std::chrono::milliseconds connectTimeout{10'000};
    // Whole request, connect included: a stuck server fails the request instead of hanging it.
    std::chrono::milliseconds totalTimeout{30'000};
    std::size_t maxReplyBytes = 16u << 20;
    // A PEM bundle of trusted certificates used instead of the system store; empty for the system store.
    std::string caFile;
};

class HttpClient {
public:
    using Callback = std::function<void(HttpResponse)>;
    using RequestId = std::uint64_t;

    explicit HttpClient(HttpOptions options = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // POST with Content-Type application/x-www-form-urlencoded and formBody as the body.
    RequestId post(std::string url, std::string formBody, Callback callback);
    RequestId get(std::string url, Callback callback);

    // Whether a request to url may go out; otherwise why not.
    static bool allowed(std::string_view url, std::string& why);

    struct Worker;

private:
    RequestId enqueue(std::string url, std::optional<std::string> body, Callback callback);
    std::unique_ptr<Worker> worker_;
};

} // namespace talvine::http
