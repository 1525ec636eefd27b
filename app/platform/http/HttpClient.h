#pragma once
// The HTTP client the app's requests go through, a service of the run (the desktop's is libcurl on a
// worker thread, platform/desktop/http/CurlHttpClient.h). Requests run concurrently; each finishes by
// calling its own callback exactly once, on a thread of the client's: callers that touch app state hand
// the response to the main-thread queue. A callback must not destroy the client.
//
// Safety rules every client keeps: https verifies the peer certificate and host name; plain http is
// refused unless the host is loopback (127.0.0.0/8, ::1, localhost); other schemes are refused;
// redirects are not followed. Refused requests never touch the network and call back with a transport
// failure. Replies larger than maxReplyBytes fail. Destroying the client cancels whatever is in flight
// without calling those callbacks.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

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

    virtual ~HttpClient() = default;

    // POST with Content-Type application/x-www-form-urlencoded and formBody as the body.
    virtual RequestId post(std::string url, std::string formBody, Callback callback) = 0;
    virtual RequestId get(std::string url, Callback callback) = 0;
};

} // namespace talvine::http
