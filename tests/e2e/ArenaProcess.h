#pragma once
// The real talvine-arena program as a child process on a free loopback port, with its settings file;
// its output is kept for a failing test's message.
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace talvine::e2e {

class ArenaProcess {
public:
    // Starts it against the backend at backendPort with the shared secret in secretFile; waits (at
    // most 20 s) for its "listening on" line.
    ArenaProcess(unsigned short backendPort, const std::filesystem::path& secretFile, const nlohmann::json& settings,
                 const std::filesystem::path& dir);
    ~ArenaProcess(); // SIGTERM, then waits
    ArenaProcess(const ArenaProcess&) = delete;
    ArenaProcess& operator=(const ArenaProcess&) = delete;

    unsigned short port() const { return port_; }
    std::string output();

private:
    int pid_ = -1;
    unsigned short port_ = 0;
    std::thread reader_;
    std::mutex mutex_;
    std::string output_;
};

} // namespace talvine::e2e
