#pragma once
// HTTP on the desktop: libcurl's multi interface on one worker thread, keeping HttpClient.h's rules.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http/HttpClient.h"

namespace talvine::http {

class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(HttpOptions options = {});
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    RequestId post(std::string url, std::string formBody, Callback callback) override;
    RequestId get(std::string url, Callback callback) override;

    // Whether a request to url may go out; otherwise why not.
    static bool allowed(std::string_view url, std::string& why);

    struct Worker;

private:
    RequestId enqueue(std::string url, std::optional<std::string> body, Callback callback);
    std::unique_ptr<Worker> worker_;
};

} // namespace talvine::http
