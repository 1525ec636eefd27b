#pragma once
// The id of the request a thread is working for, put on every log line written meanwhile (and, in the
// arena, sent with its calls to the backend), so one request can be followed through both programs' logs.
// A scope sets it for the thread and puts back what was there; work handed to another thread takes the id
// along in a scope of its own.
#include <cstdint>
#include <string>
#include <string_view>

namespace talvine::server {

class RequestScope {
public:
    explicit RequestScope(std::string id);
    // The id prefix + number, written out only if something reads it (a hot path numbers every request
    // but logs few). prefix must outlive the scope.
    RequestScope(const std::string& prefix, std::uint64_t number);
    ~RequestScope();
    RequestScope(const RequestScope&) = delete;
    RequestScope& operator=(const RequestScope&) = delete;

    struct Id {
        std::string text;
        const std::string* prefix = nullptr; // with number: text still to write
        std::uint64_t number = 0;
    };

private:
    Id previous_;
};

// The thread's request id; empty outside a request.
const std::string& currentRequestId();
// A new id (16 hex digits), unlike any other of this process and random-looking across processes.
std::string newRequestId();
// The id a caller sent (an X-Request-Id header), kept when it is 1 to 64 of A-Z a-z 0-9 - _ . :, else empty:
// outside text never reaches the logs unchecked.
std::string acceptedRequestId(std::string_view sent);

} // namespace talvine::server
