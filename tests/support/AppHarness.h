#pragma once
// The real app in-process: all scenes and the run's services as main builds them, on the
// hand-advanced clock, with the automation commands for taps and typing. What cannot reach the
// outside in a test is watched instead: the browser records the links it would open, the advert
// placements count their showings (and the advert services have nothing to show unless a test puts
// the real ones back with scenes::provideAdverts), the room-service client records what it is asked (the chat texts in
// `sent`, RecordingRoomClient.h), and (unless a
// test sends them for real) the usage log and the refreshes are recorded rather than posted.
//
// Everything global the app touches is set up here and checked on the way out: once the engine is
// gone, no hub event may still hold a handler (a component that kept one would be a lifetime bug).
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

// What most tests of the app read or set, so each test includes only what is particular to it.
#include "account/WebRequestManager.h"
#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "lobby/MessagePanel.h"
#include "platform/desktop/automation/Automation.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/settings/Settings.h"

namespace talvine::testing {

class AppHarness {
public:
    // No backend: preferences in memory, usage log and refreshes recorded.
    AppHarness();
    // A backend at backendUrl with its API key; preferences and the device id in dataDir (removed
    // at the end). Usage actions and refreshes go to the backend.
    // configure may change the other settings before the services are built from them.
    AppHarness(const std::string& backendUrl, const std::string& apiKey, const std::filesystem::path& dataDir,
               const std::function<void(settings::Settings&)>& configure = nullptr);
    virtual ~AppHarness();
    AppHarness(const AppHarness&) = delete;
    AppHarness& operator=(const AppHarness&) = delete;

    // A data folder of this process alone (tests run in parallel processes).
    static std::filesystem::path scratch(const std::string& name);

    log::LogCapture logs;
    engine::Engine engine;

    // What the stand-ins saw.
    std::vector<std::string> usage;  // usage actions, while recordUsage
    int refreshes = 0;               // refreshes asked for, while recordRefreshes
    std::vector<std::string> opened; // links handed to the browser
    int videoAdverts = 0;            // full-screen video placements asked for
    int rewardVideos = 0;            // rewarded video placements asked for
    std::vector<std::string> sent;   // chat texts handed to the room-service client
    bool recordUsage = true;
    bool recordRefreshes = true;

    // Loads the first scene at once (the app's own start is "Register").
    void launch(const std::string& scene = "Register");

    prefs::PrefsStore& prefs();
    core::GameManager& gm();
    // What the account's refresh reader writes, for a test that sets it up without a refresh: the
    // backend's configuration and adverts, and the user's record.
    core::ServerConfiguration& config();
    core::AdvertConfiguration& advertConfig();
    core::UserController& user();
    // An online match against player id, as the lobby, the table panel and the game server's
    // "ROOM_INFO" leave the match state.
    void playOnlineAgainst(int id, const std::string& name = "");

    engine::GameObject& object(const std::string& path);
    bool shown(const std::string& path);
    std::string text(const std::string& path);
    std::string sprite(const std::string& path);
    // Through the real hit path (an automation command): a hidden or covered object fails the test.
    void tap(const std::string& path);
    void type(const std::string& path, const std::string& text);
    nlohmann::json send(const nlohmann::json& command);
    void screenshot(const std::string& name); // into build/screenshots
    // The message box's title and text while it is shown; empty otherwise.
    std::pair<std::string, std::string> messageBox();

    // Waiting for replies from real sockets, which take real time:
    // runs 10 ms frames until pred holds (true) or realSeconds have passed (false);
    bool settle(const std::function<bool()>& pred, double realSeconds = 15);
    bool reachScene(const std::string& name);
    // runs frames that do not move the clock, so the wait shifts no timing under test.
    bool settleWithoutTime(const std::function<bool()>& pred, double realSeconds = 10);
    // Runs frames until the active scene changes; its name, or "" when none came.
    std::string nextScene();

private:
    void setUp(const std::string& backendUrl, const std::string& apiKey,
               const std::function<void(settings::Settings&)>& configure);
    std::filesystem::path dataDir_;
    std::unique_ptr<automation::Automation> driver_;
};

// A test fixture that is the harness.
struct AppTest : ::testing::Test, AppHarness {};

} // namespace talvine::testing
