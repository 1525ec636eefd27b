#pragma once
// The board scene's tests: the harness started at the offline screen, with helpers to open a
// game and read the grid.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "board/BoardManager.h"
#include "board/TokenCell.h"
#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "lobby/OfflineScript.h"
#include "platform/audio/Audio.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace talvine::testing {

// Two players on one device, as their panel seats them when nobody names the seats.
inline void seatTwoPlayers() {
    core::GameManager::getInstance()->matchWriter().seatTwoPlayers("Red", "Yellow", "Avatar (2)");
}

struct BoardFixture : AppTest {
    int turnChanges = 0;
    engine::Scoped countTurns =
        core::BoardDelegate::onChangeTurn.scoped(engine::Handler<>::function(this, "count", [this] { ++turnChanges; }));

    void SetUp() override {
        launch("Offline");
        engine.advance(0.01);
    }

    // Opens the board for a game prepared by `prepare` and runs its first frame (the grid is built).
    void openBoard(void (*prepare)()) {
        prepare();
        engine.loadSceneNow("Board");
        engine.frame(0); // start(): the grid is built at time t0
        t0 = engine.time();
    }
    void openOnline(int myId, int opponentId) {
        user().ID = myId;
        user().Name = "Asha";
        playOnlineAgainst(opponentId, "Ravi");
        engine.loadSceneNow("Board");
        engine.frame(0);
        engine.advance(1.0); // the loading cover starts the game: tokens handed out
    }

    board::BoardManager& board() {
        return *engine.findByPath("Canvas/BoardManager")->getComponent<board::BoardManager>();
    }
    board::TokenCell& cell(int row, int column) { return *board().cell[row][column]; }
    std::string spriteAt(int row, int column) {
        auto* image = cell(row, column).TokenImage;
        return image && image->sprite ? image->sprite->name : "";
    }
    void tapColumn(int column) {
        std::string error;
        ASSERT_TRUE(ui::tapObject(engine, cell(0, column).gameObject(), error)) << error;
    }
    // A game-server message as the multiplayer controller raises it: read once, a text that does not read
    // dropped.
    void serverSays(const std::string& text) {
        if (auto message = protocol::messages::readServerMessage(text))
            core::BoardDelegate::chatRecevied("server", *message);
    }

    double t0 = 0;
};

} // namespace talvine::testing
