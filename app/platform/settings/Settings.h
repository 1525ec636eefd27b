#pragma once
// The build's settings: read at start from a JSON settings file, then command-line overrides.
// No secret has a built-in value; the API key comes from the file, an api-key file or the command line.
//
// Settings file keys (all texts): backend_url, api_key, api_key_file, google_web_client_id,
// google_issuer, google_scopes, google_client_secret, video_ads_game_id, banner_ad_unit_id,
// interstitial_ad_unit_id, rewarded_ad_unit_id, ad_interval_seconds, ad_quiet_after_sign_up_seconds,
// ad_result_every_matches, store_link, app_version, data_dir, max_fps, renderer, opponent_wait_seconds. A
// relative api_key_file or data_dir in the file is taken relative to the file's folder. Unknown keys are
// ignored with a warning.
//
// Command line: --settings FILE, --set key=value (repeatable, same keys), --backend-url URL,
// --api-key-file FILE, --data DIR. Later arguments win over earlier ones and over the file.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvine::settings {

struct Settings {
    std::string backendUrl;
    std::string apiKey;
    std::string googleWebClientId;
    // The OpenID issuer of the desktop's Google sign-in ("https://accounts.google.com" for Google,
    // the backend's local issuer in development); empty: the sign-in reports that it is not set up.
    std::string googleIssuer;
    std::string googleScopes = "openid email profile";
    std::string googleClientSecret; // only if the issuer asks desktop clients for one (Google does)
    std::string videoAdsGameId;
    std::string bannerAdUnitId;
    std::string interstitialAdUnitId;
    std::string rewardedAdUnitId;
    // The frequency caps of the full-screen adverts the player did not ask for (interstitials, the
    // "video" placement; platform/ads/FrequencyCaps.h): at most one per adIntervalSeconds, none for
    // adQuietAfterSignUpSeconds after sign-up, a match's result at most every adResultEveryMatches.
    int adIntervalSeconds = 180;
    int adQuietAfterSignUpSeconds = 300;
    int adResultEveryMatches = 3;
    std::string storeLink;
    // Compared with the backend's "app_version" as a decimal number, so it must look like one.
    std::string appVersion = "1.0";
    // The window draws at most this many frames a second (and none while it is hidden).
    int maxFps = 60;
    // "software" (SDL's own renderer: small, and every frame is 2D) or "accelerated" (the GPU's).
    std::string renderer = "software";
    // How long the search for an opponent at a stake table runs before the player is offered to leave.
    int opponentWaitSeconds = 60;
    // Where the preferences, the device id and the analytics file live.
    std::filesystem::path dataDir = defaultDataDir();

    // Parses argv (argv[0] is the program and is skipped). Arguments this does not know go to rest,
    // in order. On a bad file or argument: nullopt with a one-line reason in error.
    static std::optional<Settings> fromArgs(int argc, char** argv, std::vector<std::string>& rest, std::string& error);
    static std::optional<Settings> fromArgs(const std::vector<std::string>& args, std::vector<std::string>& rest,
                                            std::string& error);

    // Applies a settings file's JSON text over this. baseDir resolves relative paths in it.
    bool applyJson(std::string_view text, const std::filesystem::path& baseDir, std::string& error);
    bool applyFile(const std::filesystem::path& file, std::string& error);
    // One key of the file's vocabulary; false with error for an unknown key or an unreadable api-key file.
    bool apply(std::string_view key, std::string_view value, const std::filesystem::path& baseDir, std::string& error);

    // $XDG_DATA_HOME/talvine, else ~/.local/share/talvine, else ./talvine-data.
    static std::filesystem::path defaultDataDir();

    // The process's settings, set once by main; defaults until then.
    static const Settings& current();
    static void setCurrent(Settings settings);
};

} // namespace talvine::settings
