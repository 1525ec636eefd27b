#pragma once
// The backend's service in this process over a real SQLite file in the scratch folder, on a hand-set
// clock, reached through its router (no sockets): one per fuzz process, built on first use. It runs
// with the cheapest accepted password hashing, the payment gateway configured with a known secret,
// the local sign-in issuer on, and one user with a login token and a few open payment orders.
#include <memory>
#include <string>
#include <vector>

#include "backend/HttpMessage.h"
#include "backend/Service.h"
#include "backend/Sms.h"
#include "backend/SqliteStore.h"
#include "common/ConfigStore.h"
#include "common/ServerClock.h"

namespace talvine::fuzz {

class BackendFixture {
public:
    static constexpr const char* kApiKey = "fuzz-api-key";
    static constexpr const char* kInternalSecret = "fuzz-internal-secret";
    static constexpr const char* kGatewaySecret = "fuzz-gateway-secret";
    static constexpr const char* kIssuer = "http://127.0.0.1:1/issuer";
    static constexpr const char* kClientId = "fuzz-client";

    static BackendFixture& get();

    backend::HttpReply handle(const backend::HttpRequest& request) { return service_->handleNow(request); }
    backend::HttpReply post(const std::string& target, const std::string& body);

    // The user's login token (fixed, so that seeds and dictionaries can carry it).
    static constexpr const char* kToken = "0f0e0d0c0b0a09080706050403020100f0e0d0c0b0a090807060504030201000";
    std::int64_t userId = 0;
    std::vector<std::string> orderIds; // open orders of 100, 250 and 500 coins
    std::string issuerKeyFile;         // the local issuer's signing key (PEM), once it made one
    server::ManualClock clock;
    backend::SqliteStore& store() { return *store_; }

private:
    BackendFixture();
    class DroppedMessages final : public backend::SmsSender {
    public:
        bool send(const backend::TextMessage&) override { return true; }
    };
    DroppedMessages sms_;
    std::unique_ptr<server::ConfigStore> config_;
    std::unique_ptr<backend::SqliteStore> store_;
    std::unique_ptr<backend::Service> service_;
};

} // namespace talvine::fuzz
