#pragma once
// A blocking HTTP/1.1 client over one kept-alive connection, for tests, benchmarks and tools on loopback.
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace talvine::server {

struct HttpResponse {
    int status = 0;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string header(const std::string& name) const;
};

class HttpClient {
public:
    HttpClient(std::string host, unsigned short port);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Throws std::runtime_error on a transport failure.
    HttpResponse request(const std::string& method, const std::string& target, const std::string& body = {},
                         const std::string& contentType = {},
                         const std::vector<std::pair<std::string, std::string>>& headers = {});
    HttpResponse postForm(const std::string& target, const std::string& encodedForm) {
        return request("POST", target, encodedForm, "application/x-www-form-urlencoded");
    }
    // Sends raw bytes and reads one response (malformed-request tests).
    HttpResponse raw(const std::string& bytes);
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace talvine::server
