#pragma once
// The metrics page of a server: GET /metrics on an address of its own (an internal one, not the public
// port), answered with the registry's text on a thread of its own. Small and bounded: a few connections
// at once, a request of a few KiB, a few seconds each; anything else is refused.
#include <memory>
#include <string>

namespace talvine::server::metrics {

class Registry;

class MetricsServer {
public:
    // hostPort is "HOST:PORT" (port 0 picks one); throws std::runtime_error when it cannot listen there.
    MetricsServer(const std::string& hostPort, const Registry& registry);
    ~MetricsServer();
    MetricsServer(const MetricsServer&) = delete;
    MetricsServer& operator=(const MetricsServer&) = delete;
    // The address it listens on, with the port it got.
    std::string address() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace talvine::server::metrics
