#pragma once
// Text-message senders: an outbox file for local use, an HTTP gateway configured by a URL template, and
// the one the service uses, which picks between them by the live configuration.
#include <mutex>
#include <string>

namespace talvine::server {
class ConfigStore;
} // namespace talvine::server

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

// The gateway while "sms.gateway_url_template" names one, the outbox otherwise; read at every message.
class ConfiguredSmsSender final : public SmsSender {
public:
    ConfiguredSmsSender(server::ConfigStore& config, std::string outbox)
        : config_(config), outbox_(std::move(outbox)) {}
    bool send(const TextMessage& message) override;

private:
    server::ConfigStore& config_;
    OutboxSmsSender outbox_;
};

} // namespace talvine::backend
