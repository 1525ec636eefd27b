#pragma once
// The real board scene on the hand-advanced clock, with helpers to read the grid.
#include <gtest/gtest.h>

#include "board/BoardManager.h"
#include "board/TokenCell.h"
#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "lobby/OfflineScript.h"
#include "online/MultiplayerController.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "scenes/Scenes.h"

namespace talvine::testing {

struct BoardFixture : ::testing::Test {
    log::LogCapture logs;
    engine::Engine engine;
    std::vector<std::string> sent;  // texts handed to the game server
    std::vector<std::string> usage; // usage actions reported
    int turnChanges = 0;

    void SetUp() override {
        log::setConsole(false);
        PrefsStore::resetForTests();
        audio::useRecorder();
        audio::clearPlayed();
        BoardDelegate::clearAll();
        TokenCell::onSelectColumn.clear();
        GameManager::actionReporter = [this](const std::string& a) { usage.push_back(a); };
        scenes::registerAll(engine);
        engine.loadSceneNow("Offline");
        engine.advance(0.01);
        MultiplayerController::getInstance()->chatSender = [this](const std::string& t) { sent.push_back(t); };
        BoardDelegate::onChangeTurn.subscribe(
            BoardDelegate::ChangeTurn::function(this, "count", [this] { ++turnChanges; }));
    }
    void TearDown() override {
        BoardDelegate::clearAll();
        GameManager::actionReporter = nullptr;
    }

    GameManager& gm() { return *GameManager::getInstance(); }

    // Opens the board for a game prepared by `prepare` and runs its first frame (the grid is built).
    void openBoard(void (*prepare)()) {
        prepare();
        engine.loadSceneNow("Board");
        engine.frame(0); // start(): the grid is built at time t0
        t0 = engine.time();
    }
    void openOnline(int myId, int opponentId) {
        gm().CurrentUser->ID = myId;
        gm().CurrentUser->Name = "Asha";
        gm().Opponent = std::make_shared<UserController>();
        gm().Opponent->ID = opponentId;
        gm().Opponent->Name = "Ravi";
        gm().Multiplayer = true;
        gm().OpponentFind = true;
        engine.loadSceneNow("Board");
        engine.frame(0);
        engine.advance(1.0); // the loading cover starts the game: tokens handed out
    }

    BoardManager& board() { return *engine.findByPath("Canvas/BoardManager")->getComponent<BoardManager>(); }
    TokenCell& cell(int row, int column) { return *board().cell[row][column]; }
    std::string spriteAt(int row, int column) {
        auto* image = cell(row, column).TokenImage;
        return image && image->sprite ? image->sprite->name : "";
    }
    bool shown(const std::string& path) {
        auto* o = engine.findByPath(path);
        return o && o->activeInHierarchy();
    }
    std::string text(const std::string& path) { return engine.findByPath(path)->getComponent<ui::Text>()->text; }
    void tapColumn(int column) {
        std::string error;
        ASSERT_TRUE(ui::tapObject(engine, cell(0, column).gameObject(), error)) << error;
    }
    void serverSays(const std::string& message) { BoardDelegate::chatRecevied("server", message); }

    double t0 = 0;
};

} // namespace talvine::testing
