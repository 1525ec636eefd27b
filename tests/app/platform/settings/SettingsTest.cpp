/*
 * Checks how settings are put together from built-in defaults, a JSON file and the command line,
 * in rising order of strength. Each test hands a list of arguments to the fixture's parse, which
 * returns the settings or nothing and leaves the unused arguments in rest and the reason for a
 * failure in error. Files are written to a temporary folder first, because relative paths in a
 * settings file are taken from that file's own folder. Two tests reach beyond the fixture, to
 * environment variables and to the current settings, and put those back before they end.
 */
#include "platform/settings/Settings.h"

#include <fstream>

#include <gtest/gtest.h>

#include "../prefs/TempDir.h"
#include "platform/log/Log.h"

using namespace talvine;
namespace log = talvine::log;
namespace fs = std::filesystem;

namespace {

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// read right after. Old content is replaced. A missing folder is not reported, so create it first.
void writeText(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::trunc) << text;
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { log::setConsole(false); }

    // The message is cleared first, so one left over from an earlier failure cannot satisfy a
    // later check.
    std::optional<settings::Settings> parse(std::vector<std::string> args) {
        error.clear();
        return settings::Settings::fromArgs(args, rest, error);
    }

    TempDir dir;
    std::vector<std::string> rest;
    std::string error;
};

TEST_F(SettingsTest, DefaultsHaveNoSecretAndADecimalVersion) {
    auto s = parse({"--headless"});
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->apiKey, "");
    EXPECT_EQ(s->backendUrl, "");
    EXPECT_EQ(s->appVersion, "1.0");
    EXPECT_EQ(rest, std::vector<std::string>{"--headless"});
}

TEST_F(SettingsTest, DefaultDataFolderFollowsXdgThenHome) {
    // The value is copied before setenv is called, since that may invalidate what getenv returned.
    // Afterwards the pointer only tells whether the variable was set at all, so that an unset one
    // is removed again and not left empty.
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    std::string saved = savedXdg ? savedXdg : "";
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("XDG_DATA_HOME", "/xdg/data", 1);
    EXPECT_EQ(settings::Settings::defaultDataDir(), fs::path("/xdg/data/talvine"));
    ::setenv("XDG_DATA_HOME", "relative", 1); // the XDG rules ignore relative paths
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(settings::Settings::defaultDataDir(), fs::path("/home/someone/.local/share/talvine"));
    if (savedXdg)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(SettingsTest, FileThenCommandLineOverridesAndTheRestIsHandedBack) {
    fs::create_directories(dir.path() / "conf");
    // The line break at the end must not become part of the key. The settings file names this key
    // as plain "api.key", which is found only if it is looked up beside that file.
    writeText(dir.path() / "conf" / "api.key", "k3y-from-file\n");
    writeText(dir.path() / "conf" / "talvine.json", R"({
        "backend_url": "http://127.0.0.1:1/public/V0.5/",
        "api_key_file": "api.key",
        "google_web_client_id": "gid",
        "video_ads_game_id": "vid",
        "banner_ad_unit_id": "b",
        "interstitial_ad_unit_id": "i",
        "rewarded_ad_unit_id": "r",
        "ad_interval_seconds": "120",
        "ad_quiet_after_sign_up_seconds": "0",
        "ad_result_every_matches": "1",
        "store_link": "https://store.example/app",
        "app_version": "2.1",
        "data_dir": "data",
        "colour": "blue"
    })");
    log::LogCapture capture;
    // The backend address comes before --settings here and still wins, so strength goes by source
    // and not by position. The --set argument is split at its first equals sign, which leaves
    // "a=b" as the value.
    auto s = parse({"--headless", "--backend-url", "http://127.0.0.1:8080/public/V0.5/", "--set", "store_link=a=b",
                    "--settings", (dir.path() / "conf" / "talvine.json").string(), "--automation", "--data",
                    "/tmp/elsewhere"});
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->backendUrl, "http://127.0.0.1:8080/public/V0.5/");
    EXPECT_EQ(s->apiKey, "k3y-from-file");
    EXPECT_EQ(s->googleWebClientId, "gid");
    EXPECT_EQ(s->videoAdsGameId, "vid");
    EXPECT_EQ(s->bannerAdUnitId, "b");
    EXPECT_EQ(s->interstitialAdUnitId, "i");
    EXPECT_EQ(s->rewardedAdUnitId, "r");
    EXPECT_EQ(s->adIntervalSeconds, 120);
    EXPECT_EQ(s->adQuietAfterSignUpSeconds, 0);
    EXPECT_EQ(s->adResultEveryMatches, 1);
    EXPECT_EQ(s->storeLink, "a=b");
    EXPECT_EQ(s->appVersion, "2.1");
    EXPECT_EQ(s->dataDir, fs::path("/tmp/elsewhere"));
    EXPECT_EQ(rest, (std::vector<std::string>{"--headless", "--automation"}));
    // In a file an unknown name is only logged and the rest is used, whereas the same name given
    // with --set is an error.
    EXPECT_EQ(capture.texts(), std::vector<std::string>{"Settings: unknown setting \"colour\" ignored"});

    // Without the override the file's relative data folder is taken from the file's folder.
    auto fromFile = parse({"--settings", (dir.path() / "conf" / "talvine.json").string()});
    ASSERT_TRUE(fromFile) << error;
    EXPECT_EQ(fromFile->dataDir, dir.path() / "conf" / "data");
}

TEST_F(SettingsTest, ApiKeyFileOnTheCommandLineWinsOverTheFilesKey) {
    writeText(dir.path() / "s.json", R"({"api_key": "from-json"})");
    writeText(dir.path() / "k", "from-key-file");
    // The key file comes first on the line, so a settings file read later must not replace its
    // key.
    auto s = parse({"--api-key-file", (dir.path() / "k").string(), "--settings", (dir.path() / "s.json").string()});
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->apiKey, "from-key-file");
}

TEST_F(SettingsTest, BadInputIsAClearErrorNotAnException) {
    // Holds only a blank and a line break, which counts as empty once trimmed.
    writeText(dir.path() / "empty.key", " \n");
    // Pairs a part of the expected message with the one document that should cause it.
    const std::pair<std::string, std::vector<std::string>> files[] = {
        {"not valid JSON", {R"({"backend_url": )"}},
        {"must be a JSON object", {R"(["backend_url"])"}},
        {"\"app_version\" must be a text", {R"({"app_version": 1.2})"}},
        {"cannot read the api key file", {R"({"api_key_file": "nowhere.key"})"}},
        {"is empty", {R"({"api_key_file": "empty.key"})"}},
    };
    for (const auto& [expected, text] : files) {
        writeText(dir.path() / "bad.json", text[0]);
        EXPECT_FALSE(parse({"--settings", (dir.path() / "bad.json").string()})) << text[0];
        EXPECT_NE(error.find(expected), std::string::npos) << error;
        // The message names the settings file even when the trouble lies in the key file it points
        // to.
        EXPECT_NE(error.find("bad.json"), std::string::npos) << error;
    }
    // These fail on the arguments alone, apart from the missing file. "60fps" and "5m" show that a
    // number followed by other text is refused and not cut short, and the zeros that the lower
    // limit differs from setting to setting.
    const std::pair<std::string, std::vector<std::string>> args[] = {
        {"cannot read it", {"--settings", (dir.path() / "missing.json").string()}},
        {"--settings needs a file", {"--settings"}},
        {"--backend-url needs a value", {"--backend-url"}},
        {"--set needs key=value", {"--set", "api_key"}},
        {"--set needs key=value", {"--set", "=x"}},
        {"unknown setting \"colour\"", {"--set", "colour=blue"}},
        {"max_fps must be a whole number from 1 to 1000", {"--set", "max_fps=0"}},
        {"max_fps must be a whole number from 1 to 1000", {"--set", "max_fps=60fps"}},
        {"opponent_wait_seconds must be a whole number from 1 to 86400", {"--set", "opponent_wait_seconds=0"}},
        {"renderer must be", {"--set", "renderer=opengl"}},
        {"ad_interval_seconds must be a whole number from 0 to 86400", {"--set", "ad_interval_seconds=-1"}},
        {"ad_quiet_after_sign_up_seconds must be a whole number", {"--set", "ad_quiet_after_sign_up_seconds=5m"}},
        {"ad_result_every_matches must be a whole number from 1 to 100", {"--set", "ad_result_every_matches=0"}},
    };
    for (const auto& [expected, argv] : args) {
        EXPECT_FALSE(parse(argv)) << argv[0];
        EXPECT_NE(error.find(expected), std::string::npos) << error;
    }
}

TEST_F(SettingsTest, TheWindowDrawsSixtyFramesInSoftwareUnlessTold) {
    auto defaults = parse({});
    ASSERT_TRUE(defaults) << error;
    EXPECT_EQ(defaults->maxFps, 60);
    EXPECT_EQ(defaults->renderer, "software");
    auto told = parse({"--set", "max_fps=30", "--set", "renderer=accelerated"});
    ASSERT_TRUE(told) << error;
    EXPECT_EQ(told->maxFps, 30);
    EXPECT_EQ(told->renderer, "accelerated");
}

TEST_F(SettingsTest, TheSearchForAnOpponentRunsAsLongAsTheFileSaysBeforeAWayOutIsOffered) {
    writeText(dir.path() / "s.json", R"({"opponent_wait_seconds": "90"})");
    auto told = parse({"--settings", (dir.path() / "s.json").string()});
    ASSERT_TRUE(told) << error;
    EXPECT_EQ(told->opponentWaitSeconds, 90);
}

TEST_F(SettingsTest, ArgvFormSkipsTheProgramName) {
    std::string a0 = "talvine", a1 = "--set", a2 = "api_key=xyz", a3 = "--headless";
    // The array has no null pointer at its end, so only the count of 4 bounds it. The strings are
    // variables because argv needs characters that may be written to.
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data()};
    auto s = settings::Settings::fromArgs(4, argv, rest, error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->apiKey, "xyz");
    EXPECT_EQ(rest, std::vector<std::string>{"--headless"});

    settings::Settings::setCurrent(*s);
    EXPECT_EQ(settings::Settings::current().apiKey, "xyz");
    // The current settings are shared by the whole process, so they go back to the defaults for
    // tests that run later.
    settings::Settings::setCurrent({});
}

} // namespace
