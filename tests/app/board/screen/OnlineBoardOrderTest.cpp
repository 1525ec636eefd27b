// Faults of the online board: a turn announced under a falling token, its timer's first value, and the way
// back while the loading cover waits for an opponent.
#include "BoardFixture.h"

namespace talvine::testing {
namespace {

struct OnlineBoardOrder : BoardFixture {
    void SetUp() override {
        BoardFixture::SetUp();
        openOnline(7, 9);
    }
    ui::Slider& slider() { return *engine.findByPath("Canvas/TimerSlider")->getComponent<ui::Slider>(); }
};

TEST_F(OnlineBoardOrder, ATurnAnnouncedWhileMovesAreStillFallingWaitsForThemAndKeepsItsTimer) {
    serverSays(R"({"TAG":"TURN","PLAYER":"9"})");
    serverSays(R"({"TAG":"MOVE_DONE","VALUE":"3","PLAYER":"9"})"); // falling
    serverSays(R"({"TAG":"MOVE_DONE","VALUE":"4","PLAYER":"9"})"); // queued behind it
    sent.clear();
    serverSays(R"({"TAG":"TURN","PLAYER":"7"})"); // before either has landed
    EXPECT_EQ(sent, std::vector<std::string>{R"({"TAG":"TURN_RECIEVED"})"}) << "acknowledged at once";
    EXPECT_EQ(gm().match().TurnPlayer, gm().match().Opponent) << "the turn waits for the moves before it";
    engine.advance(0.5);
    EXPECT_FALSE(cell(0, 3).isBlank);
    EXPECT_FALSE(cell(0, 4).isBlank);
    EXPECT_EQ(gm().match().TurnPlayer, gm().match().CurrentUser);
    EXPECT_TRUE(shown("Canvas/TimerSlider")) << "the turn's timer is shown once the last token has landed";
    serverSays(R"({"TAG":"TIME_VALUE","VALUE":"17"})");
    EXPECT_FLOAT_EQ(slider().value(), 17);
    EXPECT_EQ(sent.size(), 1u) << "a turn that waited is not acknowledged twice";

    // The game's end waits the same way, and no later move drops after it.
    serverSays(R"({"TAG":"MOVE_DONE","VALUE":"3","PLAYER":"7"})");
    serverSays(R"({"TAG":"WINNER_PLAYER","PLAYER":"7","CELL":[{"row":"4","column":"3"}]})");
    serverSays(R"({"TAG":"MOVE_DONE","VALUE":"5","PLAYER":"9"})");
    EXPECT_FALSE(gm().match().GameOver);
    engine.advance(0.5);
    EXPECT_TRUE(gm().match().GameOver);
    EXPECT_TRUE(cell(1, 3).SelectedCircle->activeSelf()) << "the landed token is marked";
    EXPECT_TRUE(cell(0, 5).isBlank);
}

TEST_F(OnlineBoardOrder, ATurnsFirstTimeValueThatCameWhileTheTokenFellIsTheOneItsTimerShows) {
    // The opponent's turn has run down to 12 when its move comes, the game server's next turn and its
    // first value right behind it, all while the token still falls.
    serverSays(R"({"TAG":"TURN","PLAYER":"9"})");
    serverSays(R"({"TAG":"TIME_VALUE","VALUE":"12"})");
    serverSays(R"({"TAG":"MOVE_DONE","VALUE":"3","PLAYER":"9"})");
    serverSays(R"({"TAG":"TURN","PLAYER":"7"})");
    serverSays(R"({"TAG":"TIME_VALUE","VALUE":"30"})");
    EXPECT_FALSE(shown("Canvas/TimerSlider"));
    engine.advance(0.2);
    ASSERT_TRUE(shown("Canvas/TimerSlider"));
    EXPECT_FLOAT_EQ(slider().value(), 30) << "not the opponent's last value";
    serverSays(R"({"TAG":"TIME_VALUE","VALUE":"29"})");
    EXPECT_FLOAT_EQ(slider().value(), 29);
}

TEST_F(OnlineBoardOrder, TheWayBackStaysOpenWhileTheLoadingCoverWaitsForAnOpponent) {
    gm().matchWriter().prepareBoard(); // no opponent known yet
    engine.loadSceneNow("Board");
    engine.advance(3.0);
    ASSERT_TRUE(shown("Canvas/LoadScreen"));
    screenshot("board-waiting-for-opponent.png");
    sent.clear();
    tap("Canvas/Back");
    tap("Canvas/LeaveQuestion/Card/Leave"); // the stakes are taken once the board opens
    EXPECT_EQ(sent, std::vector<std::string>{R"({"TAG":"LEAVE_GAME"})"});
    engine.advance(0.02);
    EXPECT_EQ(engine.activeSceneName(), "Lobby");
}

} // namespace
} // namespace talvine::testing
