#pragma once
// One HTTP request as the handlers see it, and the reply they give. No sockets here: HttpServer carries
// the bytes, so every handler can be called directly in a test.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace talvine::backend {

struct HttpRequest {
    std::string method;
    std::string target;
    std::string body;
    std::string contentType;
    std::string authorization;
    std::string acceptEncoding; // for the web build's precompressed files (PlayFiles)
    std::string ifNoneMatch;
    std::string cookie;        // the operator console's session
    std::string clientAddress; // the peer's address, or the client's a trusted proxy names
    std::string requestId;     // the caller's X-Request-Id when it is a fit one, else a new one
};

struct HttpReply {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// Takes the reply of one request, at once or later and from any thread; called exactly once.
using Respond = std::function<void(HttpReply)>;
// Answers one request through Respond, at once or later from any thread.
using HttpHandler = std::function<void(const HttpRequest&, Respond)>;

} // namespace talvine::backend
