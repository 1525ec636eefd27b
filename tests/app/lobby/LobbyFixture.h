#pragma once
// The lobby's tests: the harness started at the offline screen (which carries the app-wide
// objects), with the lobby one load away.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "lobby/LobbyController.h"
#include "lobby/MessagePanel.h"
#include "lobby/MusicController.h"
#include "platform/audio/Audio.h"
#include "platform/prefs/PrefsStore.h"

namespace talvine::testing {

struct LobbyFixture : AppTest {
    // Runs before the first scene is built (stored settings the app starts with).
    virtual void prepareStore() {}

    void SetUp() override {
        prepareStore();
        launch("Offline");
        engine.frame(0);
    }

    // Loads the lobby and runs its first frame without moving the clock (start() has run).
    void openLobby() {
        engine.loadSceneNow("Lobby");
        engine.frame(0);
    }
    lobby::LobbyController& lobby() { return *engine.findByPath("Canvas")->getComponent<lobby::LobbyController>(); }

    // Replies from a real socket take real time but must not shift the timings under test.
    bool settle(const std::function<bool()>& done) { return settleWithoutTime(done); }
};

} // namespace talvine::testing
