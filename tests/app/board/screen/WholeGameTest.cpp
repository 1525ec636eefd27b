// Whole games in automation mode, from the offline screen to the result panel and back, with
// screenshots of the board mid-game and of the result panel.
#include <filesystem>

#include "BoardFixture.h"
#include "platform/desktop/automation/Automation.h"
#include "platform/ui/InputField.h"

namespace talvine::testing {
namespace {

using nlohmann::json;

// Plays complete games through the automation driver, one JSON command per step, and then reads
// texts, sprites and match state straight from the engine. Commands go through send, which marks
// the test failed when an answer is not ok. Simulated time moves with the advance commands, so
// each tap is followed by a wait long enough for the scene, the token or the result panel it
// starts.
struct WholeGame : BoardFixture {
    std::unique_ptr<automation::Automation> driver;
    std::filesystem::path shots = std::filesystem::path(TALVINE_BIN_DIR) / ".." / "screenshots";

    void SetUp() override {
        BoardFixture::SetUp();
        // The driver is made after the base SetUp has prepared the engine it is bound to.
        driver = std::make_unique<automation::Automation>(engine);
        // An existing folder is no error here, so both tests can share it.
        std::filesystem::create_directories(shots);
    }
    // The check is an EXPECT because ASSERT cannot be used in a function that returns a value. A
    // refused command is reported with its answer and the test runs on.
    json send(const json& command) {
        json answer = json::parse(driver->handleLine(command.dump()));
        EXPECT_TRUE(answer["ok"].get<bool>()) << command.dump() << " -> " << answer.dump();
        return answer;
    }
    // The row 0 cell stands for its column however high the stack is: column 3 is tapped at "Cell
    // 0,3".
    void tapCell(int column) { send({{"cmd", "tap"}, {"path", "Canvas/Board/Cell 0," + std::to_string(column)}}); }
    void screenshot(const std::string& name) {
        send({{"cmd", "screenshot"}, {"file", (shots / name).string()}});
        // A picture of 10000 bytes or less counts as failed; a file that was not written makes
        // file_size throw.
        EXPECT_GT(std::filesystem::file_size(shots / name), 10000u);
    }
    // A failed ASSERT leaves just this helper; the calling test carries on after it.
    void finishAndReturn() {
        send({{"cmd", "advance"}, {"seconds", 4.6}});
        ASSERT_TRUE(shown("Canvas/ResultPanel"));
        send({{"cmd", "tap"}, {"path", "Canvas/ResultPanel/Card/Lobby"}});
        // The tap alone is not enough to read the new scene: a short step of time lets the change
        // take effect, and its answer names the scene.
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
    // The limit is 7 columns of 6 cells and counts the user's taps alone. The computer fills some
    // of those cells, so a proper game ends well below it.
    while (!gm().match().GameOver && moves < 42) {
        // While the computer is to move or a token is falling, the pass makes no tap and just lets
        // 0.25 seconds go by.
        if (gm().match().TurnPlayer == gm().match().CurrentUser && !board().dropping()) {
            int column = 0;
            while (column < 7 && !board().theBoard.isValidMove(column)) ++column;
            tapCell(column);
            ++moves;
            if (moves == 4) {
                // This lets the fourth token land before the picture is taken.
                send({{"cmd", "advance"}, {"seconds", 0.3}});
                screenshot("board-practice.png");
            }
        }
        send({{"cmd", "advance"}, {"seconds", 0.25}});
    }
    ASSERT_TRUE(gm().match().GameOver);
    send({{"cmd", "advance"}, {"seconds", 4.6}});
    // The picture has to come before the Lobby tap, which leaves the board.
    screenshot("result-practice.png");
    send({{"cmd", "tap"}, {"path", "Canvas/ResultPanel/Card/Lobby"}});
    EXPECT_EQ(send({{"cmd", "advance"}, {"seconds", 0.01}})["scene"], "Lobby");
}

// The seats are named before the game (and remembered); the result names the winner by seat and promises
// nothing, as nothing is staked on one device.
TEST_F(WholeGame, TwoPlayersOnOneDeviceNameTheirSeatsAndTheResultNamesTheWinner) {
    const std::string names = "Canvas/TwoPlayerPanel/Card";
    // The field is looked up anew on each call, so no pointer is kept across a scene load.
    const auto field = [&](const std::string& name) {
        return object(names + "/" + name).getComponent<ui::InputField>();
    };
    send({{"cmd", "load"}, {"scene", "Offline"}});
    send({{"cmd", "tap"}, {"path", "Canvas/Card/PlayTwoPlayers"}});
    ASSERT_TRUE(shown(names + "/RedName"));
    // Unnamed seats go by their colours.
    EXPECT_EQ(field("RedName")->text(), "");
    // The colour is a placeholder and the text stays empty, yet the seat on the board is still
    // called "Red" below.
    EXPECT_EQ(field("RedName")->placeholder, "Red");
    EXPECT_EQ(field("YellowName")->placeholder, "Yellow");
    screenshot("two-player-names.png");
    send({{"cmd", "tap"}, {"path", names + "/Play"}});
    send({{"cmd", "advance"}, {"seconds", 2.2}});
    ASSERT_EQ(engine.activeSceneName(), "Board");
    EXPECT_EQ(text("Canvas/Seats/PlayerSeat/Text"), "Red");
    EXPECT_EQ(text("Canvas/Seats/OpponentSeat/Text"), "Yellow");

    // Yellow completes the bottom row from the right.
    const int columns[] = {0, 3, 0, 4, 1, 5, 1, 6};
    // Red gets columns 0, 0, 1, 1, two stacks of two; Yellow gets 3, 4, 5, 6, so the eighth token
    // wins.
    for (int i = 0; i < 8; ++i) {
        tapCell(columns[i]);
        send({{"cmd", "advance"}, {"seconds", 0.2}});
        // After six tokens Yellow holds 3, 4 and 5, one short of the win.
        if (i == 5) screenshot("board-two-players.png");
    }
    ASSERT_TRUE(gm().match().GameOver);
    send({{"cmd", "advance"}, {"seconds", 4.6}});
    EXPECT_EQ(text("Canvas/ResultPanel/Card/Title"), "Yellow wins!");
    EXPECT_EQ(text("Canvas/ResultPanel/Card/Message"), "Four in a row with the yellow tokens.");
    // The winner sits in the opponent's seat, and the banner is still the winning one.
    EXPECT_EQ(sprite("Canvas/ResultPanel/Card/Banner"), "images/win-banner");
    EXPECT_EQ(sprite("Canvas/ResultPanel/Card/Coin"), "Token/Yellow") << "no coin is won on one device";
    screenshot("result-two-players.png");
    // The panel is already up; it must still be there after the helper's own wait of 4.6 seconds.
    finishAndReturn();

    // Named seats: the names are on the board, in the result, and offered again next time.
    send({{"cmd", "load"}, {"scene", "Offline"}});
    send({{"cmd", "tap"}, {"path", "Canvas/Card/PlayTwoPlayers"}});
    send({{"cmd", "type"}, {"path", names + "/RedName"}, {"text", "Asha"}});
    send({{"cmd", "type"}, {"path", names + "/YellowName"}, {"text", "Ravi"}});
    send({{"cmd", "tap"}, {"path", names + "/Play"}});
    send({{"cmd", "advance"}, {"seconds", 2.2}});
    EXPECT_EQ(text("Canvas/Seats/PlayerSeat/Text"), "Asha");
    EXPECT_EQ(text("Canvas/Seats/OpponentSeat/Text"), "Ravi");
    // Red stacks column 3 and Yellow column 4, so the seventh tap gives Red four upright.
    for (const int column : {3, 4, 3, 4, 3, 4, 3}) {
        tapCell(column);
        send({{"cmd", "advance"}, {"seconds", 0.2}});
    }
    send({{"cmd", "advance"}, {"seconds", 4.6}});
    EXPECT_EQ(text("Canvas/ResultPanel/Card/Title"), "Asha wins!");
    // The message keeps to the token colour even when the seat has a name.
    EXPECT_EQ(text("Canvas/ResultPanel/Card/Message"), "Four in a row with the red tokens.");
    finishAndReturn();
    send({{"cmd", "load"}, {"scene", "Offline"}});
    send({{"cmd", "tap"}, {"path", "Canvas/Card/PlayTwoPlayers"}});
    // The scene has been loaded again, so the names must have been kept outside it.
    EXPECT_EQ(field("RedName")->text(), "Asha");
    EXPECT_EQ(field("YellowName")->text(), "Ravi");
}

} // namespace
} // namespace talvine::testing
