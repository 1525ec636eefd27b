#pragma once
// The real app in-process (all scenes, automation commands) talking to real servers over loopback.
// Network replies arrive in real time, so waits advance the hand clock in small frames until what
// the test expects has happened or a real-time limit runs out.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include <unistd.h>

#include "backend/WebRequestManager.h"
#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "lobby/MessagePanel.h"
#include "platform/audio/Audio.h"
#include "platform/automation/Automation.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/settings/Settings.h"
#include "scenes/Scenes.h"

namespace talvine::testing {

struct AppHarness {
    log::LogCapture logs;
    std::filesystem::path dataDir;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<automation::Automation> driver;

    AppHarness(const std::string& backendUrl, const std::string& apiKey, const std::filesystem::path& dir) : dataDir(dir) {
        log::setConsole(false);
        std::filesystem::create_directories(dataDir);
        Settings settings;
        settings.backendUrl = backendUrl;
        settings.apiKey = apiKey;
        settings.dataDir = dataDir;
        Settings::setCurrent(settings);
        PrefsStore::resetForTests();
        Device::open(dataDir);
        audio::useRecorder();
        BoardDelegate::clearAll();
        GameManager::actionReporter = nullptr; // usage actions go to the real backend
    }
    ~AppHarness() {
        driver.reset();
        engine.reset();
        BoardDelegate::clearAll();
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }

    // A data folder of this process alone (tests run in parallel processes).
    static std::filesystem::path scratch(const std::string& name) {
        return std::filesystem::temp_directory_path() / ("talvine-" + name + "-" + std::to_string(::getpid()));
    }


    void launch(const std::string& scene = "Register") {
        engine = std::make_unique<engine::Engine>();
        scenes::registerAll(*engine);
        driver = std::make_unique<automation::Automation>(*engine);
        engine->loadSceneNow(scene);
    }

    // Runs frames until pred holds (true) or 15 s of real time have passed (false).
    bool settle(const std::function<bool()>& pred, double realSeconds = 15) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
        while (std::chrono::steady_clock::now() < until) {
            engine->advance(0.01);
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    bool reachScene(const std::string& name) {
        return settle([&] { return engine->activeSceneName() == name; });
    }

    nlohmann::json send(const nlohmann::json& command) {
        return nlohmann::json::parse(driver->handleLine(command.dump()));
    }
    void tap(const std::string& path) {
        auto answer = send({{"cmd", "tap"}, {"path", path}});
        ASSERT_TRUE(answer["ok"].get<bool>()) << path << ": " << answer.dump();
    }
    void type(const std::string& path, const std::string& text) {
        auto answer = send({{"cmd", "type"}, {"path", path}, {"text", text}});
        ASSERT_TRUE(answer["ok"].get<bool>()) << path << ": " << answer.dump();
    }
    void screenshot(const std::string& name) {
        const auto dir = std::filesystem::path(TALVINE_BIN_DIR) / ".." / "screenshots";
        std::filesystem::create_directories(dir);
        auto answer = send({{"cmd", "screenshot"}, {"file", (dir / name).string()}});
        EXPECT_TRUE(answer["ok"].get<bool>()) << answer.dump();
    }
    bool shown(const std::string& path) {
        auto* o = engine->findByPath(path);
        return o && o->activeInHierarchy();
    }
    GameManager& gm() { return *GameManager::getInstance(); }
    // The message box's title and text while it is shown; empty otherwise.
    std::pair<std::string, std::string> messageBox() {
        MessagePanel* box = MessagePanel::getInstance();
        if (!box || !box->shown()) return {};
        return {box->Title ? box->Title->text : "", box->Detail ? box->Detail->text : ""};
    }
};

} // namespace talvine::testing
