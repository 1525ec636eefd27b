// Whole games in automation mode, from the offline screen to the result panel and back, with
// screenshots of the board mid-game and of the result panel.
#include <filesystem>

#include "BoardFixture.h"
#include "platform/desktop/automation/Automation.h"

namespace talvine::testing {
namespace {

using nlohmann::json;

struct WholeGame : BoardFixture {
    std::unique_ptr<automation::Automation> driver;
    std::filesystem::path shots = std::filesystem::path(TALVINE_BIN_DIR) / ".." / "screenshots";

    void SetUp() override {
        BoardFixture::SetUp();
        driver = std::make_unique<automation::Automation>(engine);
        std::filesystem::create_directories(shots);
    }
    json send(const json& command) {
        json answer = json::parse(driver->handleLine(command.dump()));
        EXPECT_TRUE(answer["ok"].get<bool>()) << command.dump() << " -> " << answer.dump();
        return answer;
    }
    void tapCell(int column) { send({{"cmd", "tap"}, {"path", "Canvas/Board/Cell 0," + std::to_string(column)}}); }
    void screenshot(const std::string& name) {
        send({{"cmd", "screenshot"}, {"file", (shots / name).string()}});
        EXPECT_GT(std::filesystem::file_size(shots / name), 10000u);
    }
    void finishAndReturn() {
        send({{"cmd", "advance"}, {"seconds", 4.6}});
        ASSERT_TRUE(shown("Canvas/ResultPanel"));
        send({{"cmd", "tap"}, {"path", "Canvas/ResultPanel/Card/Lobby"}});
        json after = send({{"cmd", "advance"}, {"seconds", 0.01}});
        EXPECT_EQ(after["scene"], "Lobby");
    }
};

TEST_F(WholeGame, APracticeGameAgainstTheComputer) {
    send({{"cmd", "load"}, {"scene", "Offline"}});
    send({{"cmd", "tap"}, {"path", "Canvas/Card/PlayComputer"}});
    screenshot("level-choice.png");
    send({{"cmd", "tap"}, {"path", "Canvas/LevelPanel/Card/Easy"}});
    send({{"cmd", "advance"}, {"seconds", 2.2}});
    ASSERT_EQ(engine.activeSceneName(), "Board");
    EXPECT_EQ(text("Canvas/Seats/PlayerSeat/Text"), "Player");
    EXPECT_EQ(text("Canvas/Seats/OpponentSeat/Text"), "Computer");
    // The user plays the leftmost open column each turn until the game ends.
    int moves = 0;
    while (!gm().match().GameOver && moves < 42) {
        if (gm().match().TurnPlayer == gm().match().CurrentUser && !board().dropping()) {
            int column = 0;
            while (column < 7 && !board().theBoard.isValidMove(column)) ++column;
            tapCell(column);
            ++moves;
            if (moves == 4) {
                send({{"cmd", "advance"}, {"seconds", 0.3}});
                screenshot("board-practice.png");
            }
        }
        send({{"cmd", "advance"}, {"seconds", 0.25}});
    }
    ASSERT_TRUE(gm().match().GameOver);
    send({{"cmd", "advance"}, {"seconds", 4.6}});
    screenshot("result-practice.png");
    send({{"cmd", "tap"}, {"path", "Canvas/ResultPanel/Card/Lobby"}});
    EXPECT_EQ(send({{"cmd", "advance"}, {"seconds", 0.01}})["scene"], "Lobby");
}

TEST_F(WholeGame, TwoPlayersOnOneDevice) {
    send({{"cmd", "load"}, {"scene", "Offline"}});
    send({{"cmd", "tap"}, {"path", "Canvas/Card/PlayTwoPlayers"}});
    send({{"cmd", "advance"}, {"seconds", 2.2}});
    EXPECT_EQ(text("Canvas/Seats/OpponentSeat/Text"), "Player1");
    const int columns[] = {3, 4, 3, 4, 2, 4, 1, 5, 0};
    for (int i = 0; i < 9; ++i) {
        tapCell(columns[i]);
        send({{"cmd", "advance"}, {"seconds", 0.2}});
        if (i == 5) screenshot("board-two-players.png");
    }
    ASSERT_TRUE(gm().match().GameOver) << "red completes the bottom row";
    EXPECT_EQ(gm().match().Winner, gm().match().CurrentUser->ID);
    send({{"cmd", "advance"}, {"seconds", 4.6}});
    screenshot("result-two-players.png");
    json dump = send({{"cmd", "dump"}});
    EXPECT_NE(dump.dump().find("Please take your reward"), std::string::npos);
    finishAndReturn();
}

} // namespace
} // namespace talvine::testing
