// The board's side of online matches: game-server messages in, board state out; messages out.
#include "BoardFixture.h"
#include "board/BoardTimer.h"
#include "board/ResultPanel.h"
#include "core/Texts.h"

namespace talvine::testing {
namespace {

struct OnlineBoard : BoardFixture {
    void SetUp() override {
        // Has to run first: it launches the app that openOnline then works on. The user gets id 7
        // and the opponent 9, the ids used by the messages below.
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
    // The turn message has just triggered its own acknowledgement, which would otherwise be first
    // in the list.
    sent.clear();
    tapColumn(2);
    // A second tap asks again, because the turn stays with the user until the game server moves it
    // on.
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
    EXPECT_EQ(text("Canvas/WinnerText"), core::texts::result::Draw);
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

// Leaving mid-match forfeits it with its stake: the way back asks first, and the match goes on meanwhile.
TEST_F(OnlineBoard, TheWayBackAsksBeforeForfeitingAStakeWhileTheMatchGoesOn) {
    const std::string question = "Canvas/LeaveQuestion/Card";
    gm().matchWriter().setStake(50);
    serverSays(R"({"TAG":"TURN","PLAYER":"7"})");
    sent.clear();
    tap("Canvas/Back");
    ASSERT_TRUE(shown(question));
    EXPECT_EQ(text(question + "/Title"), "Leave the match?");
    EXPECT_EQ(text(question + "/Text"), "You will lose this match and your stake of 50 coins.");
    EXPECT_TRUE(sent.empty()) << "nothing is given up yet";
    screenshot("board-leave-question-online.png");
    serverSays(R"({"TAG":"TIME_VALUE","VALUE":"12"})");
    EXPECT_FLOAT_EQ(slider(), 12) << "the turn's time runs on under the question";
    tap(question + "/Stay");
    EXPECT_FALSE(shown(question));
    EXPECT_TRUE(sent.empty());
    engine.advance(0.01);
    EXPECT_EQ(engine.activeSceneName(), "Board");

    // A match that ends while the question is up leaves nothing to forfeit: the question goes, and the way
    // back then leaves at once, telling the game server before the lobby loads.
    tap("Canvas/Back");
    serverSays(R"({"TAG":"WINNER_PLAYER","PLAYER":9,"CELL":[]})");
    EXPECT_FALSE(shown(question));
    tap("Canvas/Back");
    EXPECT_EQ(sent, std::vector<std::string>{R"({"TAG":"LEAVE_GAME"})"});
    EXPECT_TRUE(logs.contains("Load 5"));
    engine.advance(0.01);
    EXPECT_EQ(engine.activeSceneName(), "Lobby");
}

// A stake game's result tells the coins once the game server says the backend settled them, and the balance
// once the user's record has been fetched after that; each line says so while it is still to come.
TEST_F(OnlineBoard, AStakeResultTellsTheCoinsOnceSettledAndTheBalanceOnceFetched) {
    const std::string card = "Canvas/ResultPanel/Card";
    gm().matchWriter().setStake(10);
    serverSays(R"({"TAG":"WINNER_PLAYER","PLAYER":7,"CELL":[]})");
    engine.advance(4.6);
    ASSERT_TRUE(shown(card));
    EXPECT_EQ(text(card + "/StakeResult"), "Settling the stakes...");
    EXPECT_EQ(text(card + "/Balance"), "");
    refreshes = 0;
    serverSays(R"({"TAG":"STAKE_SETTLED","STAKE":"10","WINNER":"7","PRIZE":"18"})");
    EXPECT_EQ(text(card + "/StakeResult"), "You won 18 coins.");
    EXPECT_EQ(text(card + "/Balance"), "Updating your balance...");
    EXPECT_EQ(refreshes, 1) << "the user's record is fetched again after the settlement";
    user().DepositCoin = 108; // what the refresh reader writes
    core::BoardDelegate::refreshDone("Move To Lobby", true);
    EXPECT_EQ(text(card + "/Balance"), "Your coins now: 108");
    serverSays(R"({"TAG":"STAKE_SETTLED","STAKE":"10","WINNER":"9","PRIZE":"18"})");
    EXPECT_EQ(text(card + "/StakeResult"), "You won 18 coins.") << "a game settles once";
}

TEST_F(OnlineBoard, TheSettlementSaysWhatWasLostOrGivenBackAndAFreeGameHasNoCoinLines) {
    struct Case {
        int stake;
        const char* settled;
        const char* line;
    };
    for (const Case& c :
         {Case{10, R"({"TAG":"STAKE_SETTLED","STAKE":"10","WINNER":"9","PRIZE":"18"})",
               "You lost your stake of 10 coins."},
          Case{1, R"({"TAG":"STAKE_SETTLED","STAKE":"1","WINNER":"0","PRIZE":"0"})", "Your stake of 1 coin is back."},
          Case{0, R"({"TAG":"STAKE_SETTLED","STAKE":"0","WINNER":"9","PRIZE":"0"})", ""}}) {
        SCOPED_TRACE(c.settled);
        openOnline(7, 9);
        gm().matchWriter().setStake(c.stake);
        serverSays(R"({"TAG":"DRAW_GAME"})");
        serverSays(c.settled);
        engine.advance(4.6);
        EXPECT_EQ(text("Canvas/ResultPanel/Card/StakeResult"), c.line);
    }
}

// The final position can be looked at: the panel goes down, leaving the board and the way back free, and up.
TEST_F(OnlineBoard, TheResultPanelLowersToShowTheBoardAndRaisesAgain) {
    const std::string card = "Canvas/ResultPanel/Card";
    serverSays(R"({"TAG":"WINNER_PLAYER","PLAYER":9,"CELL":[{"row":"5","column":"0"}]})");
    engine.advance(4.6);
    const auto& panel = *object("Canvas/ResultPanel").getComponent<board::ResultPanel>();
    tap(card + "/Lower");
    EXPECT_TRUE(panel.lowered());
    EXPECT_FLOAT_EQ(object(card).position.y, board::ResultPanel::LoweredY);
    EXPECT_TRUE(shown(card + "/Title")) << "the outcome stays in view";
    tap(card + "/Lower");
    EXPECT_FALSE(panel.lowered());
    EXPECT_FLOAT_EQ(object(card).position.y, board::ResultPanel::RaisedY);
    // Lowered, nothing covers the way back (the game is over: it leaves at once).
    tap(card + "/Lower");
    sent.clear();
    tap("Canvas/Back");
    EXPECT_EQ(sent, std::vector<std::string>{R"({"TAG":"LEAVE_GAME"})"});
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
