#pragma once
// The real scenes on the hand-advanced clock, started at the offline screen (which carries the
// app-wide objects), with the usage log, the refreshes, the video adverts and the link opener
// watched instead of reaching the outside.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "lobby/LobbyController.h"
#include "lobby/LobbySeams.h"
#include "lobby/MessagePanel.h"
#include "lobby/MusicController.h"
#include "platform/audio/Audio.h"
#include "platform/browser/Browser.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/Text.h"
#include "scenes/Scenes.h"

namespace talvine::testing {

struct LobbyFixture : ::testing::Test {
    log::LogCapture logs;
    engine::Engine engine;
    std::vector<std::string> usage;  // usage actions reported
    std::vector<std::string> opened; // links handed to the browser
    int refreshes = 0;
    int videoAdverts = 0;

    // Runs before the first scene is built (stored settings the app starts with).
    virtual void prepareStore() {}

    void SetUp() override {
        log::setConsole(false);
        PrefsStore::resetForTests();
        prepareStore();
        audio::useRecorder();
        audio::clearPlayed();
        BoardDelegate::clearAll();
        GameManager::actionReporter = [this](const std::string& a) { usage.push_back(a); };
        lobby::Seams::clear();
        lobby::Seams::refreshUserRecord = [this] { ++refreshes; };
        lobby::Seams::showVideoAds = [this] { ++videoAdverts; };
        browser::setOpener([this](const std::string& url) { opened.push_back(url); });
        scenes::registerAll(engine);
        engine.loadSceneNow("Offline");
        engine.frame(0);
    }
    void TearDown() override {
        BoardDelegate::clearAll();
        GameManager::actionReporter = nullptr;
        lobby::Seams::clear();
        browser::setOpener(nullptr);
    }

    GameManager& gm() { return *GameManager::getInstance(); }

    // Loads the lobby and runs its first frame without moving the clock (start() has run).
    void openLobby() {
        engine.loadSceneNow("Lobby");
        engine.frame(0);
    }
    LobbyController& lobby() { return *engine.findByPath("Canvas")->getComponent<LobbyController>(); }

    engine::GameObject& object(const std::string& path) {
        engine::GameObject* o = engine.findByPath(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    bool shown(const std::string& path) {
        auto* o = engine.findByPath(path);
        return o && o->activeInHierarchy();
    }
    std::string text(const std::string& path) { return object(path).getComponent<ui::Text>()->text; }
    std::string sprite(const std::string& path) { return object(path).getComponent<ui::Image>()->spriteName(); }
    void tap(const std::string& path) {
        std::string error;
        ASSERT_TRUE(ui::tapObject(engine, object(path), error)) << path << ": " << error;
    }

    // Runs frames that do not move the clock until `done` holds: for replies from a real socket,
    // whose arrival takes real time but must not shift the timings under test.
    bool settle(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine.frame(0);
            std::this_thread::yield();
        }
        return true;
    }
    // Runs frames until the active scene changes; its name, or "" when none came.
    std::string nextScene() {
        const std::string before = engine.activeSceneName();
        for (int i = 0; i < 20 && engine.activeSceneName() == before; ++i) engine.advance(0.01);
        return engine.activeSceneName() == before ? std::string() : engine.activeSceneName();
    }
};

} // namespace talvine::testing
