#pragma once
// The id of the request a thread is working for, put on every log line written meanwhile (and, in the
// arena, sent with its calls to the backend), so one request can be followed through both programs' logs.
// A scope sets it for the thread and puts back what was there; work handed to another thread takes the id
// along in a scope of its own.
#include <string>
#include <string_view>

namespace talvine::server {

class RequestScope {
public:
    explicit RequestScope(std::string id);
    ~RequestScope();
    RequestScope(const RequestScope&) = delete;
    RequestScope& operator=(const RequestScope&) = delete;

private:
    std::string previous_;
};

// The thread's request id; empty outside a request.
const std::string& currentRequestId();
// A new random id (16 hex digits).
std::string newRequestId();
// The id a caller sent (an X-Request-Id header), kept when it is 1 to 64 of A-Z a-z 0-9 - _ . :, else empty:
// outside text never reaches the logs unchecked.
std::string acceptedRequestId(std::string_view sent);

} // namespace talvine::server
