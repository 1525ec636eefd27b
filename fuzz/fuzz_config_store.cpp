// The backend's configuration store: a base file and an overrides file of any bytes, layered over the
// defaults, then every setting read the way the backend reads it (whole numbers, texts, the token idle
// time), a dotted path looked up, and a value set at a path as the operator's `config set` does. Promises:
// unreadable files are ignored, reads give a value or the fallback, a refused set says why, and a value
// that was set reads back.
#include "backend/Defaults.h"
#include "backend/Values.h"
#include "common/ConfigStore.h"

#include "Check.h"
#include "Scratch.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>

using namespace talvine;
using nlohmann::json;

namespace {

void readEverySetting(const json& root, const json& defaults) {
    for (const auto& [group, keys] : defaults.items()) {
        if (!keys.is_object()) continue;
        for (const auto& [key, value] : keys.items()) {
            (void)backend::cfgInt(root, group.c_str(), key.c_str(), 7);
            (void)backend::cfgText(root, group.c_str(), key.c_str());
        }
    }
    (void)backend::tokenIdleSeconds(root);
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
    readEverySetting(*snapshot.root, defaults);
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
    readEverySetting(effective, defaults);
    const json* written = server::ConfigStore::find(effective, path);
    FUZZ_CHECK(written != nullptr);
    return 0;
}
