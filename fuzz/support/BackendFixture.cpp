/*
 * Sets up a whole backend in this process and passes requests straight to its service. The
 * constructor works in dependency order: secret and config files, the stores that open them, the
 * service, then a user and orders written directly to the store. Inputs of one process share this
 * state, so what one changes the next one sees.
 */
#include "BackendFixture.h"

#include <fstream>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "Scratch.h"
#include "backend/Defaults.h"
#include "common/Crypto.h"

namespace talvine::fuzz {

using nlohmann::json;

BackendFixture& BackendFixture::get() {
    static BackendFixture* fixture = new BackendFixture(); // lives until the process ends
    return *fixture;
}

BackendFixture::BackendFixture() {
    spdlog::set_level(spdlog::level::off);
    const auto dir = scratchDir() / "backend";
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the secret is on disk before
    // anything reads the config naming it.
    std::ofstream(dir / "gateway-secret") << kGatewaySecret << "\n";
    json cfg = {{"password_hash", {{"opslimit", 2}, {"memlimit_kib", 19456}}},
                {"payment",
                 {{"provider", "gateway"},
                  {"gateway_url", "http://127.0.0.1:1/pay"},
                  {"gateway_secret_file", (dir / "gateway-secret").string()}}},
                {"google", {{"client_id", kClientId}, {"local_issuer", kIssuer}}}};
    std::ofstream(dir / "config.json") << cfg.dump();
    config_ = std::make_unique<server::ConfigStore>(backend::defaultConfig(), "", (dir / "config.json").string());
    store_ = std::make_unique<backend::SqliteStore>((dir / "talvine.db").string(), 2);
    issuerKeyFile = (dir / "local-issuer-key.pem").string();
    service_ = std::make_unique<backend::Service>(
        *store_, *config_, sms_, clock,
        backend::ServiceSecrets{kApiKey, kInternalSecret, "fuzz-pepper", "fuzz-page-key", issuerKeyFile}, true);

    backend::NewUser user;
    user.name = "Fuzz";
    user.email = "fuzz@example.org";
    user.googleSub = "fuzz-subject";
    user.image = "Avatar (1)";
    user.device = "fuzz-device";
    user.gameVersion = "1.0";
    // The store receives the SHA-256 of kToken, while requests carry the token itself.
    userId = store_->googleLogin(user, server::crypto::sha256Hex(kToken), clock.now()).id;
    // Ids derive from the amounts (100 gives "FUZZ100"), so they are distinct and the same in
    // every run.
    for (std::int64_t coin : {100, 250, 500}) {
        orderIds.push_back("FUZZ" + std::to_string(coin));
        store_->createOrder(orderIds.back(), userId, coin, "gateway", clock.now(), {});
    }
    // The issuer makes its key on first use: ask for its keys once so the file exists.
    backend::HttpRequest jwks;
    jwks.method = "GET";
    jwks.target = "/issuer/jwks";
    jwks.clientAddress = "127.0.0.1";
    handle(jwks);
}

// The body goes out as given: callers must have form-encoded it already.
backend::HttpReply BackendFixture::post(const std::string& target, const std::string& body) {
    backend::HttpRequest r;
    r.method = "POST";
    r.target = target;
    r.body = body;
    r.contentType = "application/x-www-form-urlencoded";
    r.clientAddress = "127.0.0.1";
    return handle(r);
}

} // namespace talvine::fuzz
