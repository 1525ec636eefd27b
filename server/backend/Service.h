#pragma once
// Request handling as plain functions: a form or an HTTP request in, a reply out. No sockets here, so
// every action can be tested directly; HttpServer only carries bytes to and from handle().
#include "backend/Store.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace talvine::server {
class Clock;
class ConfigStore;
class Form;
} // namespace talvine::server

namespace talvine::backend {

class SmsSender;

struct HttpRequest {
    std::string method;
    std::string target;
    std::string body;
    std::string contentType;
    std::string authorization;
};

struct HttpReply {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

struct ServiceSecrets {
    std::string apiKey;         // the "key" every app request carries
    std::string internalSecret; // shared with the arena; empty switches the internal API off
    std::string otpPepper;      // keys the hashes of one-time passwords
};

// Failed attempts per key within a sliding window.
class FailureLimiter {
public:
    bool blocked(const std::string& key, std::int64_t now, int max, std::int64_t window);
    void fail(const std::string& key, std::int64_t now, std::int64_t window);
    void clear(const std::string& key);

private:
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<std::int64_t>> failures_;
};

class Service {
public:
    Service(Store& store, server::ConfigStore& config, SmsSender& sms, const server::Clock& clock,
            ServiceSecrets secrets);

    HttpReply handle(const HttpRequest& request);
    // One app action; the reply object with "status", "message" and "data".
    std::string handleForm(const server::Form& form);
    nlohmann::json handleInternal(const std::string& operation, const nlohmann::json& body);

    static const std::vector<std::string>& actions();

private:
    struct Context;
    std::string dispatch(const std::string& tag, const server::Form& form, Context& ctx);

    std::string userInfo(const server::Form& f, Context& ctx);
    std::string addAction(const server::Form& f, Context& ctx);
    std::string login(const server::Form& f, Context& ctx);
    std::string loginGoogle(const server::Form& f, Context& ctx);
    std::string userExist(const server::Form& f, Context& ctx);
    std::string otp(const server::Form& f, Context& ctx);
    std::string verifyOtp(const server::Form& f, Context& ctx);
    std::string newPassword(const server::Form& f, Context& ctx);
    std::string makePaymentRequest(const server::Form& f, Context& ctx);
    std::string account(const server::Form& f, Context& ctx);
    std::string paymentHistory(const server::Form& f, Context& ctx);
    std::string redeemHistory(const server::Form& f, Context& ctx);
    std::string gameHistory(const server::Form& f, Context& ctx);
    std::string videoReward(const server::Form& f, Context& ctx);

    HttpReply paymentPage(const HttpRequest& request);
    HttpReply media(const std::string& name);
    HttpReply paymentAction(const HttpRequest& request);
    HttpReply paymentCallback(const HttpRequest& request);
    HttpReply internal(const HttpRequest& request, const std::string& operation);

    const std::string& publicConfigJson(Context& ctx);
    std::string passwordHashFor(const std::string& password, Context& ctx);

    Store& store_;
    server::ConfigStore& config_;
    SmsSender& sms_;
    const server::Clock& clock_;
    ServiceSecrets secrets_;
    FailureLimiter loginLimiter_;
    std::string dummyHash_;

    std::mutex cacheMutex_;
    std::uint64_t cachedRevision_ = 0;
    std::shared_ptr<const std::string> cachedPublic_;
};

nlohmann::json userJson(const UserRecord& u, const std::string& token);
nlohmann::json gameJson(const GameRow& g);
std::string escapeHtml(const std::string& text);

} // namespace talvine::backend
