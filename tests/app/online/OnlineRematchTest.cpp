// Resigning an online game and the rematch after it, on the real board screen against the recording room
// client: the question before resigning, the offer on the result panel with its countdown and the answers,
// a fresh board for the rematch, and the way back to the table list when there is none.
#include "OnlineFixture.h"
#include "protocol/messages/PlayerMessage.h"

namespace talvine::testing {
namespace {

namespace messages = protocol::messages;

const std::string kResult = "Canvas/ResultPanel/Card";
const std::string kRematch = kResult + "/Rematch";
const std::string kStatus = kResult + "/RematchStatus";
const std::string kQuestion = "Canvas/ResignQuestion";
// Written with the protocol's own writer, so the tests compare the sent text with the form the
// messages module gives these two answers.
const std::string kAccept = messages::write(messages::Rematch{true});
const std::string kDecline = messages::write(messages::Rematch{false});

// Starts on the open board of an online game against player 77 at a stake of 50. The sent list is
// emptied last, so a test that compares it whole sees what was sent from its own first step on.
struct OnlineRematch : OnlineFixture {
    void SetUp() override {
        OnlineFixture::SetUp();
        playOnlineAgainst(kThem, "Ravi");
        gm().matchWriter().chooseTable(1);
        gm().matchWriter().setStake(50);
        engine.loadSceneNow("Board");
        engine.advance(1.1);
        sent.clear();
    }
    // A game won by the line, settled, then the offer; the result panel is up.
    void endedWithOffer(
        int seconds = 15,
        const std::string& end = R"({"TAG":"WINNER_PLAYER","CELL":[{"row":"5","column":"0"}],"PLAYER":"42"})") {
        server(end);
        // Both stakes make 100, and 90 is left of them at the fixture's 10 percent. The rating
        // line is taken from the entry with the user's id 42: 1512 with a change of 12.
        server(R"({"PRIZE":"90","RATINGS":[{"CHANGE":"12","PLAYER_ID":"42","RATING":"1512"},)"
               R"({"CHANGE":"-12","PLAYER_ID":"77","RATING":"1488"}],"STAKE":"50","TAG":"STAKE_SETTLED",)"
               R"("WINNER":"42"})");
        // The offer's time starts here and not when the panel appears, so the 4.6 seconds below
        // already count against it.
        server(messages::write(messages::RematchOffer{seconds}));
        engine.advance(4.6);
        ASSERT_TRUE(shown(kResult));
    }
};

// PLAYER in the end message names the winner, so the same reason RESIGNED reads two ways: with 77
// the user resigned, with 42 the opponent did.
TEST_F(OnlineRematch, ResigningAsksFirstAndTheGameServersEndTellsWhoResigned) {
    EXPECT_FALSE(shown("Canvas/Resign")) << "nothing to resign before the first turn";
    server(R"({"TAG":"TURN","PLAYER":"77"})");
    ASSERT_TRUE(shown("Canvas/Resign")) << "also during the opponent's turn";
    tap("Canvas/Resign");
    ASSERT_TRUE(shown(kQuestion));
    EXPECT_EQ(text(kQuestion + "/Card/Title"), "Resign this game?");
    EXPECT_EQ(text(kQuestion + "/Card/Text"), "You lose your stake of 50 coins.");
    screenshot("online-resign-question.png");
    tap(kQuestion + "/Card/PlayOn");
    EXPECT_FALSE(shown(kQuestion));
    tap("Canvas/Resign");
    send({{"cmd", "key"}, {"key", "escape"}}); // the back key plays on too
    EXPECT_FALSE(shown(kQuestion));
    // One press of the back key must close the question and go no further, or the board would ask
    // about leaving right after.
    EXPECT_FALSE(shown("Canvas/LeaveQuestion")) << "not the board's way back beneath it";
    // Asking, playing on and the back key send nothing; RESIGN goes out with the question's own
    // button.
    EXPECT_TRUE(sent.empty());
    tap("Canvas/Resign");
    tap(kQuestion + "/Card/Resign");
    EXPECT_EQ(sent, std::vector<std::string>{R"({"TAG":"RESIGN"})"});
    EXPECT_FALSE(shown(kQuestion));
    server(R"({"TAG":"WINNER_PLAYER","CELL":[],"PLAYER":"77","REASON":"RESIGNED"})");
    EXPECT_FALSE(shown("Canvas/Resign")) << "the game is over";
    EXPECT_EQ(text(kResult + "/Reason"), "You resigned.");
    // The other side of it, and a question left open when the game ends otherwise.
    engine.loadSceneNow("Board");
    // The reloaded board has its own game, so a turn has to arrive before there is something to
    // resign again.
    engine.advance(1.1);
    server(R"({"TAG":"TURN","PLAYER":"42"})");
    tap("Canvas/Resign");
    server(R"({"TAG":"WINNER_PLAYER","CELL":[],"PLAYER":"42","REASON":"RESIGNED"})");
    EXPECT_FALSE(shown(kQuestion));
    EXPECT_EQ(text(kResult + "/Reason"), "Your opponent resigned.");
}

TEST_F(OnlineRematch, TheOfferCountsDownShowsTheAnswersAndARematchOpensAFreshBoard) {
    endedWithOffer();
    ASSERT_TRUE(shown(kRematch));
    // 15 seconds less the 4.6 and the short step that delivered the offer leave about 10.4, which
    // is rounded up to 11. One second later about 9.4 shows as 10.
    EXPECT_EQ(text(kRematch + "/Text"), "Rematch (11)");
    EXPECT_EQ(text(kResult + "/Rating"), "Rating 1512 (+12)");
    EXPECT_EQ(text(kStatus), "");
    server(R"({"TAG":"REMATCH_ACCEPTED", "PLAYER":"77"})");
    EXPECT_EQ(text(kStatus), "Your opponent wants a rematch");
    screenshot("online-rematch-offer.png");
    engine.advance(1.0);
    EXPECT_EQ(text(kRematch + "/Text"), "Rematch (10)");
    tap(kRematch);
    tap(kRematch); // once is enough
    EXPECT_EQ(sent, std::vector<std::string>{kAccept});
    EXPECT_EQ(text(kStatus), "The rematch is starting...");
    server(R"({"TAG":"REMATCH_ACCEPTED", "PLAYER":"42"})");
    server(R"({"TAG":"START_DEAL"})");
    engine.advance(0.02);
    EXPECT_EQ(engine.activeSceneName(), "Board");
    EXPECT_FALSE(shown(kResult)) << "a fresh board";
    EXPECT_FALSE(gm().match().GameOver);
    engine.advance(1.1);
    server(R"({"TAG":"TURN","PLAYER":"42"})");
    EXPECT_TRUE(shown("Canvas/Resign"));
    EXPECT_EQ(gm().match().RoomFee, 50) << "the same stake";
}

TEST_F(OnlineRematch, TheUserWaitsForTheOpponentAndTheOfferEndsWithItsTime) {
    // Of 6 seconds about 1.4 are left once the panel is up, so the 1.5 below run past the end. The
    // button goes by the app's own countdown, before the server's REMATCH_CLOSED arrives.
    endedWithOffer(6, R"({"TAG":"WINNER_PLAYER","CELL":[],"PLAYER":"42","REASON":"RESIGNED"})");
    tap(kRematch);
    EXPECT_EQ(text(kStatus), "Waiting for your opponent...");
    screenshot("online-rematch-waiting.png");
    engine.advance(1.5);
    EXPECT_FALSE(shown(kRematch)) << "the time is up";
    server(R"({"TAG":"REMATCH_CLOSED", "REASON":"TIMED_OUT", "PLAYER":"0"})");
    EXPECT_EQ(text(kStatus), "The time for a rematch ran out.");
}

// No rematch: the reason shows on the result panel, then the table list tells it again.
TEST_F(OnlineRematch, WithoutARematchTheAppGoesBackToTheTableListWithTheReason) {
    // The reason and the player go into REMATCH_CLOSED as they stand. For NO_COINS the player
    // decides whose coins are short: the user's, the opponent's, or both for 0.
    struct Case {
        std::string reason;
        int player;
        std::string told;
    };
    const Case cases[] = {
        {"DECLINED", kThem, "Your opponent declined the rematch."},
        {"LEFT", kThem, "Your opponent has left."},
        {"TIMED_OUT", 0, "The time for a rematch ran out."},
        {"NO_COINS", kMe, "You do not have enough coins for another game at 50."},
        {"NO_COINS", kThem, "Your opponent does not have enough coins for another game at 50."},
        {"NO_COINS", 0, "Neither of you has enough coins for another game at 50."},
        {"FAILED", 0, "The rematch could not start. Please try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason + " " + std::to_string(c.player));
        engine.loadSceneNow("Board");
        engine.advance(1.1);
        endedWithOffer();
        sent.clear();
        server(R"({"TAG":"REMATCH_CLOSED", "REASON":")" + c.reason + R"(", "PLAYER":")" + std::to_string(c.player) +
               "\"}");
        EXPECT_FALSE(shown(kRematch));
        EXPECT_EQ(text(kStatus), c.told);
        // With the 0.02 spent on the message this makes 2.92 seconds and the next step 3.12, so
        // the return after about three seconds falls between the two checks.
        engine.advance(2.9);
        EXPECT_EQ(engine.activeSceneName(), "Board") << "the reason is read first";
        engine.advance(0.2);
        EXPECT_EQ(engine.activeSceneName(), "Lobby");
        // The server has already closed the offer, so no decline goes out in front of LEAVE_GAME,
        // unlike leaving while the offer still stands.
        EXPECT_EQ(sent, std::vector<std::string>{kLeaveGame}) << "nothing is left to decline";
        engine.advance(0.05);
        EXPECT_TRUE(shown("Canvas/TablePricePanel")) << "the table list";
        EXPECT_EQ(messageBox(), (std::pair<std::string, std::string>{"Rematch", c.told}));
        tap("MessagePanel/Panel/Card/Ok");
        playOnlineAgainst(kThem, "Ravi");
        gm().matchWriter().setStake(50);
    }
}

TEST_F(OnlineRematch, LeavingWhileTheOfferStandsDeclinesIt) {
    endedWithOffer();
    tap(kResult + "/Lobby");
    // The order matters here: the answer to the offer is sent before the message that leaves the
    // game.
    EXPECT_EQ(sent, (std::vector<std::string>{kDecline, kLeaveGame}));
    engine.advance(0.05);
    EXPECT_EQ(engine.activeSceneName(), "Lobby");
    EXPECT_FALSE(shown("Canvas/TablePricePanel")) << "the user chose the lobby";
}

} // namespace
} // namespace talvine::testing
