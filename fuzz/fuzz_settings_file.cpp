// The app's settings file and command line (Settings::applyJson, fromArgs). The input is the file's text,
// then (after a NUL) the command line, one argument a line, and the bytes of an api-key file. Files the
// input names are replaced by files of the scratch folder, so that the target reads nothing else on the
// machine. Promises: a bad file or argument is refused with a reason; what was accepted holds its limits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Check.h"
#include "Scratch.h"
#include "platform/log/Log.h"
#include "platform/settings/Settings.h"

using talvine::settings::Settings;

namespace {

void checkLimits(const Settings& s) {
    FUZZ_CHECK(s.maxFps >= 1 && s.maxFps <= 1000);
    FUZZ_CHECK(s.renderer == "software" || s.renderer == "accelerated");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (talvine::log::setConsole(false), true);
    (void)quiet;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    std::string file = input.substr(0, nul);
    const std::string rest = nul == std::string::npos ? std::string() : input.substr(nul + 1);
    const std::size_t nul2 = rest.find('\0');
    const std::string args = rest.substr(0, nul2);
    const std::string keyFile = nul2 == std::string::npos ? std::string() : rest.substr(nul2 + 1);
    const auto keyPath = talvine::fuzz::writeScratch("api-key", keyFile);

    nlohmann::json doc = nlohmann::json::parse(file, nullptr, false);
    if (doc.is_object() && doc.contains("api_key_file")) {
        doc["api_key_file"] = keyPath.string();
        file = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    Settings settings;
    std::string error;
    if (settings.applyJson(file, talvine::fuzz::scratchDir(), error))
        checkLimits(settings);
    else
        FUZZ_CHECK(!error.empty());

    const auto settingsPath = talvine::fuzz::writeScratch("settings.json", file);
    std::vector<std::string> argv{"talvine"};
    std::size_t start = 0;
    while (start <= args.size() && argv.size() < 12) {
        const std::size_t end = args.find('\n', start);
        argv.push_back(args.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    for (std::size_t i = 1; i + 1 < argv.size(); ++i) {
        if (argv[i] == "--settings") argv[i + 1] = settingsPath.string();
        if (argv[i] == "--api-key-file") argv[i + 1] = keyPath.string();
        if (argv[i] == "--set" && argv[i + 1].rfind("api_key_file=", 0) == 0)
            argv[i + 1] = "api_key_file=" + keyPath.string();
    }
    std::vector<std::string> unknown;
    error.clear();
    if (auto parsed = Settings::fromArgs(argv, unknown, error))
        checkLimits(*parsed);
    else
        FUZZ_CHECK(!error.empty());
    return 0;
}
