#pragma once
// nginx (Debian) on a free loopback port, balancing over backends as a deployment would put it in front of
// several replicas: round robin, kept-alive connections to the backends, a backend that refuses connections
// skipped, a request already sent never sent to a second backend, the client's address in X-Forwarded-For
// (from kUpstreamAddress, which the backends trust).
#include <filesystem>
#include <string>
#include <vector>

namespace talvine::test {

class NginxBalancer {
public:
    // nginx connects to the backends from this address only, the one they trust to name the client.
    static constexpr const char* kUpstreamAddress = "127.0.0.100";
    // Throws std::runtime_error with nginx's error log when it does not come up.
    explicit NginxBalancer(const std::vector<unsigned short>& backends);
    ~NginxBalancer();
    NginxBalancer(const NginxBalancer&) = delete;
    NginxBalancer& operator=(const NginxBalancer&) = delete;

    unsigned short port() const { return port_; }
    std::string errorLog() const;

private:
    bool start(const std::vector<unsigned short>& backends);
    void stop();

    std::filesystem::path dir_;
    unsigned short port_ = 0;
    int pid_ = -1;
};

} // namespace talvine::test
