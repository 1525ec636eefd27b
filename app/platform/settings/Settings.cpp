/*
 * Builds a Settings value from defaults, JSON files and command-line options, and holds the one
 * the process uses. Files and options both end in apply, which maps a key to its field and checks
 * the value. fromArgs works on a local object and returns it only when each step succeeded, so a
 * bad argument changes nothing for the process. Its result becomes visible through current only
 * after setCurrent, and neither of those two takes a lock.
 */
#include "platform/settings/Settings.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/files/FileBytes.h"
#include "platform/log/Log.h"

namespace talvine::settings {

namespace {

// An absolute value is kept, and an empty baseDir leaves a relative one as it is. With baseDir
// "/etc/app", "key.txt" gives "/etc/app/key.txt" while "/run/key.txt" stays unchanged.
std::filesystem::path resolve(const std::filesystem::path& baseDir, std::string_view value) {
    std::filesystem::path p{std::string(value)};
    return p.is_relative() && !baseDir.empty() ? baseDir / p : p;
}

// Strips blanks and line ends from the end only, so a closing newline does not become part of the
// key: "abc\r\n" gives "abc". On failure key keeps its old value, and the error names the file but
// not its content.
bool readApiKeyFile(const std::filesystem::path& file, std::string& key, std::string& error) {
    std::optional<std::string> text = files::readAll(file);
    if (!text) {
        error = "cannot read the api key file " + file.string();
        return false;
    }
    while (!text->empty() && std::string_view(" \t\r\n").find(text->back()) != std::string_view::npos) text->pop_back();
    if (text->empty()) {
        error = "the api key file " + file.string() + " is empty";
        return false;
    }
    key = std::move(*text);
    return true;
}

// A whole number from low to high, into out; otherwise false with the key's rule in error.
bool readWhole(std::string_view key, std::string_view value, long low, long high, int& out, std::string& error) {
    const std::string v(value);
    char* end = nullptr;
    const long n = std::strtol(v.c_str(), &end, 10);
    // strtol clamps a number too large for long to the end of its range, which lies outside low to
    // high, so overflow is refused here too. "60s" stops at the 's' and fails on *end. With the
    // bounds used in apply, at most 86400, the cast below loses nothing.
    if (v.empty() || *end != '\0' || n < low || n > high) {
        error =
            std::string(key) + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high);
        return false;
    }
    out = static_cast<int>(n);
    return true;
}

Settings& processSettings() {
    static Settings settings;
    return settings;
}

// Must match the names apply handles: a key missing here is skipped in files though --set still
// takes it, and one that apply lacks would make the whole file fail.
constexpr std::string_view kKeys[] = {"backend_url",
                                      "api_key",
                                      "api_key_file",
                                      "google_web_client_id",
                                      "video_ads_game_id",
                                      "banner_ad_unit_id",
                                      "interstitial_ad_unit_id",
                                      "rewarded_ad_unit_id",
                                      "ad_interval_seconds",
                                      "ad_quiet_after_sign_up_seconds",
                                      "ad_result_every_matches",
                                      "store_link",
                                      "app_version",
                                      "data_dir",
                                      "max_fps",
                                      "opponent_wait_seconds",
                                      "renderer",
                                      "google_issuer",
                                      "google_scopes",
                                      "google_client_secret"};

bool isKnownKey(std::string_view key) {
    for (std::string_view k : kKeys)
        if (k == key) return true;
    return false;
}

} // namespace

std::filesystem::path Settings::defaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Only an absolute path counts; a relative XDG_DATA_HOME falls through to HOME.
    if (xdg && *xdg == '/') return std::filesystem::path(xdg) / "talvine";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "talvine";
    return "talvine-data";
}

bool Settings::apply(std::string_view key, std::string_view value, const std::filesystem::path& baseDir,
                     std::string& error) {
    std::string* text = nullptr;
    if (key == "backend_url")
        text = &backendUrl;
    else if (key == "api_key")
        text = &apiKey;
    else if (key == "google_web_client_id")
        text = &googleWebClientId;
    else if (key == "google_issuer")
        text = &googleIssuer;
    else if (key == "google_scopes")
        text = &googleScopes;
    else if (key == "google_client_secret")
        text = &googleClientSecret;
    else if (key == "video_ads_game_id")
        text = &videoAdsGameId;
    else if (key == "banner_ad_unit_id")
        text = &bannerAdUnitId;
    else if (key == "interstitial_ad_unit_id")
        text = &interstitialAdUnitId;
    else if (key == "rewarded_ad_unit_id")
        text = &rewardedAdUnitId;
    else if (key == "store_link")
        text = &storeLink;
    else if (key == "app_version")
        text = &appVersion;
    if (text) {
        *text = value;
        return true;
    }
    if (key == "data_dir") {
        dataDir = resolve(baseDir, value);
        return true;
    }
    // The file is read now and only its content is kept, in the same field as api_key, so
    // whichever of the two keys is applied later wins.
    if (key == "api_key_file") return readApiKeyFile(resolve(baseDir, value), apiKey, error);
    if (key == "renderer") {
        if (value != "software" && value != "accelerated") {
            error = "renderer must be \"software\" or \"accelerated\"";
            return false;
        }
        renderer = value;
        return true;
    }
    if (key == "max_fps") return readWhole(key, value, 1, 1000, maxFps, error);
    if (key == "opponent_wait_seconds") return readWhole(key, value, 1, 86400, opponentWaitSeconds, error);
    constexpr long kDay = 24L * 60 * 60;
    // Zero is accepted for the two advert times, unlike for the other numbers, which start at 1.
    if (key == "ad_interval_seconds") return readWhole(key, value, 0, kDay, adIntervalSeconds, error);
    if (key == "ad_quiet_after_sign_up_seconds")
        return readWhole(key, value, 0, kDay, adQuietAfterSignUpSeconds, error);
    if (key == "ad_result_every_matches") return readWhole(key, value, 1, 100, adResultEveryMatches, error);
    error = "unknown setting \"" + std::string(key) + "\"";
    return false;
}

// Entries are applied one by one, so those before a failing one stay applied. A caller that needs
// all or nothing has to work on a copy, as fromArgs does with its local object.
bool Settings::applyJson(std::string_view text, const std::filesystem::path& baseDir, std::string& error) {
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        error = "not valid JSON";
        return false;
    }
    if (!doc.is_object()) {
        error = "the settings must be a JSON object";
        return false;
    }
    // The library's default object iterates in sorted key order, not file order: api_key comes
    // before api_key_file, so with both present the key file wins.
    for (const auto& [key, value] : doc.items()) {
        // Checked before the key is looked up, so even an unknown key fails the file if its value
        // is 60 instead of "60".
        if (!value.is_string()) {
            error = "\"" + key + "\" must be a text";
            return false;
        }
        if (!isKnownKey(key)) {
            log::warning("Settings: unknown setting \"" + key + "\" ignored");
            continue;
        }
        if (!apply(key, value.get_ref<const std::string&>(), baseDir, error)) return false;
    }
    return true;
}

// The file's own folder is the base for its relative paths. For a bare name such as
// "settings.json" that folder is empty, and they stay relative to the working directory.
bool Settings::applyFile(const std::filesystem::path& file, std::string& error) {
    std::optional<std::string> text = files::readAll(file);
    std::string why;
    if (!text)
        why = "cannot read it";
    else if (applyJson(*text, file.parent_path(), why))
        return true;
    error = "settings file " + file.string() + ": " + why;
    return false;
}

std::optional<Settings> Settings::fromArgs(int argc, char** argv, std::vector<std::string>& rest, std::string& error) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return fromArgs(args, rest, error);
}

std::optional<Settings> Settings::fromArgs(const std::vector<std::string>& args, std::vector<std::string>& rest,
                                           std::string& error) {
    Settings settings;
    rest.clear();
    // The file comes first whatever its position, so every other argument overrides it.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--settings") continue;
        if (i + 1 == args.size()) {
            error = "--settings needs a file";
            return std::nullopt;
        }
        // Several files are applied in turn over the same object, so a later one wins key by key.
        if (!settings.applyFile(args[i + 1], error)) return std::nullopt;
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const char* key = nullptr;
        if (arg == "--backend-url")
            key = "backend_url";
        else if (arg == "--api-key-file")
            key = "api_key_file";
        else if (arg == "--data")
            key = "data_dir";
        else if (arg != "--set" && arg != "--settings") {
            rest.push_back(arg);
            continue;
        }
        if (i + 1 == args.size()) {
            error = arg + " needs a value";
            return std::nullopt;
        }
        // Steps over the value as well, so it is not read as the next option and does not land in
        // rest.
        std::string value = args[++i];
        if (arg == "--settings") continue;
        std::string name;
        if (key) {
            name = key;
        } else {
            // The first '=' splits, so the value may hold more of them: "api_key=a=b" sets api_key
            // to "a=b", and "store_link=" sets an empty text.
            std::size_t eq = value.find('=');
            if (eq == std::string::npos || eq == 0) {
                error = "--set needs key=value";
                return std::nullopt;
            }
            name = value.substr(0, eq);
            value = value.substr(eq + 1);
        }
        // The empty base folder keeps relative paths from the command line relative to the working
        // directory.
        if (!settings.apply(name, value, {}, error)) {
            error = arg + ": " + error;
            return std::nullopt;
        }
    }
    return settings;
}

const Settings& Settings::current() {
    return processSettings();
}

// Assigns into the one shared object, so references already taken from current stay valid but show
// the new values.
void Settings::setCurrent(Settings settings) {
    processSettings() = std::move(settings);
}

} // namespace talvine::settings
