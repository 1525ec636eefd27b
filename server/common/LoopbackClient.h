#pragma once
// A blocking HTTP/1.1 client over one kept-alive connection, for tests, benchmarks and tools on loopback.
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace talvine::server {

struct ClientResponse {
    int status = 0;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string header(const std::string& name) const;
};

class LoopbackClient {
public:
    // from: the local address to connect from (another address of 127.0.0.0/8 looks like another client).
    LoopbackClient(std::string host, unsigned short port, std::string from = {});
    ~LoopbackClient();
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    // Throws std::runtime_error on a transport failure.
    ClientResponse request(const std::string& method, const std::string& target, const std::string& body = {},
                           const std::string& contentType = {},
                           const std::vector<std::pair<std::string, std::string>>& headers = {});
    ClientResponse postForm(const std::string& target, const std::string& encodedForm) {
        return request("POST", target, encodedForm, "application/x-www-form-urlencoded");
    }
    // Sends raw bytes and reads one response (malformed-request tests).
    ClientResponse raw(const std::string& bytes);
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace talvine::server
