#pragma once
// What every part of the service works with: storage, the live configuration, the text-message sender,
// the clock and the secrets. Owned by main (or a test); the parts hold references.
#include <string>

namespace talvine::server {
class Clock;
class ConfigStore;
} // namespace talvine::server

namespace talvine::backend {

class Store;
class SmsSender;
class BackendMetrics;

struct ServiceSecrets {
    std::string apiKey;         // the "key" every app request carries
    std::string internalSecret; // shared with the arena; empty switches the internal API off
    std::string otpPepper;      // keys the hashes of one-time passwords
    std::string pageKey;        // keys the payment page's per-order tokens (random per run when empty)
    std::string issuerKeyFile;  // where the local sign-in issuer keeps its signing key (empty: none)
};

struct ServiceParts {
    Store& store;
    server::ConfigStore& config;
    SmsSender& sms;
    const server::Clock& clock;
    ServiceSecrets secrets;
    bool onLoopback = true;            // the service listens on a loopback address only
    BackendMetrics* metrics = nullptr; // where refusals are counted (none in some tests)
};

} // namespace talvine::backend
