#pragma once
// Prometheus (Debian's package) as a child process on a free loopback port, scraping the given metrics
// pages every second, its data in a folder of its own; instant queries through its HTTP API.
#include <filesystem>
#include <string>
#include <vector>

#include "ServerChild.h"

namespace talvine::test {

class PrometheusProcess {
public:
    struct Target {
        std::string job;
        unsigned short port = 0; // a /metrics page on 127.0.0.1
    };
    // Starts it (its data under dir, removed again when it stops).
    PrometheusProcess(const std::filesystem::path& dir, const std::vector<Target>& targets);
    ~PrometheusProcess(); // SIGTERM, then waits
    PrometheusProcess(const PrometheusProcess&) = delete;
    PrometheusProcess& operator=(const PrometheusProcess&) = delete;

    bool started() const { return port_ != 0; }
    // The value of an instant query's first result, "" when there is none (or Prometheus is not up yet).
    std::string query(const std::string& expression);
    std::string output() { return child_.output(); }

private:
    std::filesystem::path dir_;
    ServerChild child_;
    unsigned short port_ = 0;
};

} // namespace talvine::test
