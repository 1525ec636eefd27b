// The backend's configuration store: a base file and an overrides file of any bytes, layered over the
// defaults, then every group of settings read the way the backend reads it (ServiceSettings.h), a dotted
// path looked up, and a value set at a path as the operator's `config set` does. Promises:
// unreadable files are ignored, reads give a value or the fallback, a refused set says why, and a value
// that was set reads back.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "Check.h"
#include "Scratch.h"
#include "backend/Defaults.h"
#include "backend/ServiceSettings.h"
#include "common/ConfigStore.h"

using namespace talvine;
using nlohmann::json;

namespace {

// Every group of the service's settings, read as the service reads them; each stays in its range.
void readEverySetting(const json& root) {
    (void)backend::HttpSettings::from(root);
    (void)backend::PasswordHashSettings::from(root);
    const auto login = backend::LoginSettings::from(root);
    FUZZ_CHECK(login.tokenIdleSeconds() >= 86400 && login.tokenIdleSeconds() <= std::int64_t{36500} * 86400);
    (void)backend::OtpSettings::from(root);
    (void)backend::RateSettings::from(root);
    const auto wallet = backend::WalletSettings::from(root);
    FUZZ_CHECK(wallet.commissionPercent >= 0 && wallet.commissionPercent <= 100);
    (void)backend::GameConstraintSettings::from(root);
    (void)backend::ArenaSettings::from(root);
    (void)backend::PaymentSettings::from(root);
    (void)backend::SmsSettings::from(root);
    (void)backend::GoogleSignInSettings::from(root).verifier();
    (void)backend::MediaSettings::from(root);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const json defaults = [] {
        spdlog::set_level(spdlog::level::off);
        return backend::defaultConfig();
    }();
    FuzzedDataProvider in(data, size);
    const auto base = fuzz::writeScratch("base.json", in.ConsumeRandomLengthString(4000));
    const auto overrides = fuzz::writeScratch("overrides.json", in.ConsumeRandomLengthString(4000));
    const std::string path = in.ConsumeRandomLengthString(60);
    const std::string value = in.ConsumeRemainingBytesAsString();

    server::ConfigStore store(defaults, base.string(), overrides.string());
    const auto snapshot = store.snapshot();
    FUZZ_CHECK(snapshot.root && snapshot.root->is_object());
    readEverySetting(*snapshot.root);
    (void)server::ConfigStore::find(*snapshot.root, path);

    try {
        store.set(path, value);
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(e.what()[0] != '\0');
        return 0;
    } catch (const json::exception& e) {
        std::fprintf(stderr, "config set threw a JSON error: %s\n", e.what());
        std::abort();
    }
    const json effective = store.effective();
    readEverySetting(effective);
    const json* written = server::ConfigStore::find(effective, path);
    FUZZ_CHECK(written != nullptr);
    return 0;
}
