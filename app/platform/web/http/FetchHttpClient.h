#pragma once
// The web's HTTP client: the browser's fetch (page/talvine-page.js). Keeps the rules of
// platform/http/HttpClient.h, with one more address allowed over plain http: the page's own origin,
// the backend the page came from (a phone on the same network reaches it so). Redirects are refused,
// replies over maxReplyBytes fail, the whole request times out. Callbacks run on the page's one thread.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/http/HttpClient.h"

namespace talvine::http {

class FetchHttpClient final : public HttpClient {
public:
    explicit FetchHttpClient(HttpOptions options = {});
    ~FetchHttpClient() override; // cancels what is in flight, without its callbacks
    FetchHttpClient(const FetchHttpClient&) = delete;
    FetchHttpClient& operator=(const FetchHttpClient&) = delete;

    RequestId post(std::string url, std::string formBody, Callback callback) override;
    RequestId get(std::string url, Callback callback) override;

    // Why url may not be fetched; empty when it may.
    static std::string refusal(const std::string& url);

private:
    RequestId start(const char* method, const std::string& url, const std::string& body, Callback callback);
    HttpOptions options_;
};

} // namespace talvine::http
