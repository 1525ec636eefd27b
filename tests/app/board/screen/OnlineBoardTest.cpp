// The board's side of online matches: game-server messages in, board state out; messages out.
#include "BoardFixture.h"
#include "board/BoardTimer.h"

namespace talvine::testing {
namespace {

struct OnlineBoard : BoardFixture {
    void SetUp() override {
        BoardFixture::SetUp();
        openOnline(7, 9);
    }
    float slider() { return engine.findByPath("Canvas/TimerSlider")->getComponent<ui::Slider>()->value(); }
};

TEST_F(OnlineBoard, ATurnForTheUserAnswersTurnReceivedBeforeAnythingElse) {
    std::vector<std::string> order;
    engine::Scoped watch = core::BoardDelegate::onChangeTurn.scoped(core::BoardDelegate::ChangeTurn::function(
        &order, "o", [&] { order.push_back("changeTurn with " + std::to_string(sent.size()) + " sent"); }));
    EXPECT_EQ(gm().match().TurnPlayer, nullptr) << "online the first turn comes from the game server";
    serverSays(R"({"TAG":"TURN","PLAYER":"7"})");
    EXPECT_EQ(sent, std::vector<std::string>{R"({"TAG":"TURN_RECIEVED"})"});
    EXPECT_EQ(order, std::vector<std::string>{"changeTurn with 1 sent"});
    EXPECT_EQ(gm().match().TurnPlayer, gm().match().CurrentUser);
    EXPECT_TRUE(logs.contains("My Turn"));
    EXPECT_TRUE(shown("Canvas/TimerSlider"));

    serverSays(R"({"TAG":"TURN","PLAYER":9})");
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(gm().match().TurnPlayer, gm().match().Opponent);
    EXPECT_TRUE(logs.contains("Opponent Turn"));
}

TEST_F(OnlineBoard, TapsAskTheGameServerOnlyDuringTheUsersTurn) {
    serverSays(R"({"TAG":"TURN","PLAYER":"9"})");
    tapColumn(2);
    EXPECT_TRUE(sent.empty());
    serverSays(R"({"TAG":"TURN","PLAYER":"7"})");
    sent.clear();
    tapColumn(2);
    tapColumn(4);
    EXPECT_EQ(sent, (std::vector<std::string>{R"({"TAG":"Move", "VALUE":"2"})", R"({"TAG":"Move", "VALUE":"4"})"}));
    engine.advance(0.2);
    EXPECT_TRUE(cell(0, 2).isBlank) << "nothing drops before the game server confirms";
}

// A table of messages in, board state out.
TEST_F(OnlineBoard, GameServerMessagesDriveTheBoard) {
    serverSays(R"({"TAG":"TURN","PLAYER":"7"})");
    serverSays(R"({"TAG":"MOVE_DONE","VALUE":"3","PLAYER":"7"})");
    EXPECT_FALSE(shown("Canvas/TimerSlider")) << "a drop hides the timer";
    engine.advance(0.2);
    EXPECT_EQ(spriteAt(0, 3), "Token/Red");
    EXPECT_EQ(cell(0, 3).playerIndex, 7);
    EXPECT_EQ(turnChanges, 1) << "online the turn passes only when the server says so";

    serverSays(R"({"TAG":"TURN","PLAYER":"9"})");
    serverSays(R"({"TAG":"MOVE_DONE","VALUE":3,"PLAYER":9})");
    // Another move announced while that token is still falling waits for it to land.
    serverSays(R"({"TAG":"MOVE_DONE","VALUE":"3","PLAYER":"9"})");
    engine.advance(0.5);
    EXPECT_EQ(spriteAt(1, 3), "Token/Yellow");
    EXPECT_EQ(spriteAt(2, 3), "Token/Yellow");
    EXPECT_EQ(board().theBoard.gameBoard(3, 3), board::State::O);
    EXPECT_EQ(board().theBoard.gameBoard(2, 3), board::State::EMPTY);

    // Unreadable messages change nothing.
    for (const char* bad : {"not json", R"({"TAG":"MOVE_DONE","VALUE":"x","PLAYER":"7"})",
                            R"({"TAG":"MOVE_DONE","VALUE":"12","PLAYER":"7"})", R"({"TAG":"MOVE_DONE"})",
                            R"(["TAG","TURN"])", R"({"TAG":"SOMETHING_ELSE"})",
                            R"({"TAG":"WINNER_PLAYER","PLAYER":"7","CELL":[{"row":"-2147483648","column":"0"}]})"})
        serverSays(bad);
    engine.advance(0.3);
    EXPECT_TRUE(cell(3, 3).isBlank);
    EXPECT_FALSE(gm().match().GameOver) << "a winning cell off the board ends nothing";

    // A winner list marks grid row Row-1-row; a bad entry ends the list but keeps what was marked.
    serverSays(
        R"({"TAG":"WINNER_PLAYER","PLAYER":"9","CELL":[{"row":"0","column":"3"},{"row":5,"column":0},{"row":"x","column":1},{"row":"4","column":"4"}]})");
    EXPECT_TRUE(cell(5, 3).SelectedCircle->activeSelf()) << "row 0 is the top of the grid";
    EXPECT_TRUE(cell(0, 0).SelectedCircle->activeSelf());
    EXPECT_FALSE(cell(1, 4).SelectedCircle->activeSelf());
    EXPECT_FALSE(gm().match().GameOver) << "the failing entry dropped the rest of that message";

    serverSays(R"({"TAG":"WINNER_PLAYER","PLAYER":"9","CELL":[]})");
    EXPECT_TRUE(gm().match().GameOver);
    EXPECT_EQ(gm().match().Winner, 9);

    serverSays(R"({"TAG":"MOVE_DONE","VALUE":"5","PLAYER":"7"})");
    engine.advance(0.3);
    EXPECT_TRUE(cell(0, 5).isBlank) << "after the end nothing drops";
}

TEST_F(OnlineBoard, ADrawMessageEndsTheGameWithDrawMatchAndTheResultRecordsTheDraw) {
    usage.clear();
    serverSays(R"({"TAG":"DRAW_GAME"})");
    EXPECT_TRUE(gm().match().GameOver);
    EXPECT_EQ(text("Canvas/WinnerText"), "Draw Match");
    engine.advance(4.0);
    EXPECT_TRUE(shown("Canvas/ResultPanel"));
    engine.advance(0.1);
    EXPECT_EQ(usage, std::vector<std::string>{"Game Draw"});
}

TEST_F(OnlineBoard, TheTimerSliderFollowsTimeValueWithinItsRange) {
    serverSays(R"({"TAG":"TURN","PLAYER":"7"})");
    struct Case {
        const char* message;
        float expected;
    } cases[] = {
        {R"({"TAG":"TIME_VALUE","VALUE":"12.5"})", 12.5f},
        {R"({"TAG":"TIME_VALUE","VALUE":99})", 30},
        {R"({"TAG":"TIME_VALUE","VALUE":"soon"})", 30},
        {R"({"TAG":"TIME_VALUE","VALUE":-4})", 0},
        {R"({"TAG":"TIME_VALUE"})", 0},
        {R"({"TAG":"TIME_VALUE","VALUE":"7"})", 7},
    };
    for (auto& c : cases) {
        serverSays(c.message);
        EXPECT_FLOAT_EQ(slider(), c.expected) << c.message;
    }
    for (const std::string& line : logs.texts())
        EXPECT_EQ(line.find("12.5"), std::string::npos) << "a tick is not logged";
}

TEST_F(OnlineBoard, LeavingDuringAMatchTellsTheGameServerBeforeTheLobbyLoads) {
    std::string error;
    ASSERT_TRUE(ui::tapObject(engine, *engine.findByPath("Canvas/Back"), error)) << error;
    EXPECT_EQ(sent, std::vector<std::string>{R"({"TAG":"LEAVE_GAME"})"});
    EXPECT_TRUE(logs.contains("Load 5"));
    EXPECT_EQ(engine.activeSceneName(), "Board");
    engine.advance(0.01);
    EXPECT_EQ(engine.activeSceneName(), "Lobby");
}

TEST_F(OnlineBoard, TheLoadingCoverWaitsWhileNoOpponentIsKnown) {
    gm().matchWriter().prepareBoard(); // no opponent known yet
    engine.loadSceneNow("Board");
    engine.advance(3.0);
    EXPECT_TRUE(shown("Canvas/LoadScreen"));
    EXPECT_EQ(gm().match().CurrentUser->TokenHolder->name, "Token/Red") << "from the earlier start";
}

} // namespace
} // namespace talvine::testing
