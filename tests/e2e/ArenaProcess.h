#pragma once
// The real talvine-arena program as a child process on a free loopback port (its metrics page on another),
// with its settings file;
// its output is kept for a failing test's message.
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "ServerChild.h"

namespace talvine::e2e {

class ArenaProcess {
public:
    // Starts it against the backend at backendPort with the shared secret in secretFile; waits (at
    // most 20 s) for its "listening on" line.
    ArenaProcess(unsigned short backendPort, const std::filesystem::path& secretFile, const nlohmann::json& settings,
                 const std::filesystem::path& dir);
    ~ArenaProcess(); // SIGTERM, then waits

    unsigned short port() const { return port_; }
    // Its metrics page (it serves one on a port of its own): 0 when it logged none.
    unsigned short metricsPort();
    std::string output() { return child_.output(); }

private:
    test::ServerChild child_;
    unsigned short port_ = 0;
};

} // namespace talvine::e2e
