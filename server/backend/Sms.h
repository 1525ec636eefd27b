#pragma once
// Text-message senders: an outbox file for local use, an HTTP gateway configured by a URL template.
#include <mutex>
#include <string>

namespace talvine::backend {

struct TextMessage {
    std::string to;
    std::string text;
    std::string purpose; // the code's type, such as "SIGN_UP"
    std::string code;    // kept in the outbox so a local tester can read it; gateways get only the text
};

class SmsSender {
public:
    virtual ~SmsSender() = default;
    // False when the message could not be handed over.
    virtual bool send(const TextMessage& message) = 0;
};

// One JSON object per line: {"time":..., "to":..., "purpose":..., "code":..., "text":...}.
class OutboxSmsSender final : public SmsSender {
public:
    explicit OutboxSmsSender(std::string path) : path_(std::move(path)) {}
    bool send(const TextMessage& message) override;

private:
    std::string path_;
    std::mutex mutex_;
};

// GETs the template with {to} and {text} replaced by the percent-encoded values; a 2xx answer is success.
class HttpGatewaySmsSender final : public SmsSender {
public:
    explicit HttpGatewaySmsSender(std::string urlTemplate) : template_(std::move(urlTemplate)) {}
    bool send(const TextMessage& message) override;
    static std::string expand(const std::string& urlTemplate, const TextMessage& message);

private:
    std::string template_;
};

} // namespace talvine::backend
