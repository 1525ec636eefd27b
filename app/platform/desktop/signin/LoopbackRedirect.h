#pragma once
// The loopback listener of a native app's sign-in (RFC 8252): it takes one port on 127.0.0.1, waits
// on a thread of its own for the browser to come back to /callback, answers the browser with a short
// page, and hands the query it got to `arrived` (on that thread, once). Other requests (a favicon)
// get a 404. Destroying it closes the port and drops what is still waiting.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace talvine::signin {

class LoopbackRedirect {
public:
    using Query = std::vector<std::pair<std::string, std::string>>;
    explicit LoopbackRedirect(std::function<void(Query)> arrived);
    ~LoopbackRedirect();
    LoopbackRedirect(const LoopbackRedirect&) = delete;
    LoopbackRedirect& operator=(const LoopbackRedirect&) = delete;

    // 0 when no port could be taken.
    unsigned short port() const { return port_; }
    std::string redirectUri() const { return "http://127.0.0.1:" + std::to_string(port_) + "/callback"; }

private:
    struct Worker;
    std::unique_ptr<Worker> worker_;
    unsigned short port_ = 0;
};

} // namespace talvine::signin
