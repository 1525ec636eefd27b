// The lobby: what each showing sets and asks for, the player widgets, the refresh on regaining the
// focus, the video link and the four game-mode launches.
#include "LobbyFixture.h"
#include "core/Board.h"
#include "core/VideoAdverts.h"

namespace talvine::testing {
namespace {

using Lobby = LobbyFixture;

// The match is first put past its start (an opponent found, then a draw), so the flags found false
// below must have been reset by the lobby's showing.
TEST_F(Lobby, EachShowingReportsRefreshesAndPreparesTheNextMatch) {
    gm().matchWriter().opponentFound();
    gm().matchWriter().endDrawn();
    // Kept so the check below compares handles rather than contents: a board cleared in place
    // would fail it, even with the right size.
    const auto board = gm().match().CurrentBoard;
    usage.clear();
    openLobby();
    EXPECT_EQ(usage, std::vector<std::string>{"Lobby"});
    // Never reset before this point, so 1 also means that starting at the offline screen asked for
    // no refresh.
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(videoAdverts, 1);
    // An ASSERT, since the lines after it dereference the board.
    ASSERT_TRUE(gm().match().CurrentBoard);
    EXPECT_NE(gm().match().CurrentBoard, board) << "a fresh board each showing";
    EXPECT_EQ(gm().match().CurrentBoard->Row, 6);
    EXPECT_EQ(gm().match().CurrentBoard->Column, 7);
    EXPECT_EQ(gm().match().CurrentBoard->Match, 4);
    EXPECT_FALSE(gm().match().OpponentFind);
    EXPECT_FALSE(gm().match().GameOver);
    EXPECT_FALSE(shown("Canvas/TablePricePanel"));
    EXPECT_FALSE(shown("Canvas/Notice"));
    EXPECT_FALSE(shown("Canvas/Advert"));
    EXPECT_FALSE(shown("Canvas/Youtube"));

    // Coming back from a game is a new showing.
    engine.loadSceneNow("Board");
    // Gives the board scene its first frame, so the lobby is really left before it is loaded
    // again.
    engine.frame(0);
    openLobby();
    EXPECT_EQ(refreshes, 2);
    // The list was not cleared after the first showing and may hold entries from the board scene,
    // so only the "Lobby" ones are counted: one for each showing.
    EXPECT_EQ(std::count(usage.begin(), usage.end(), "Lobby"), 2);
}

TEST_F(Lobby, TheNoticeShowsTheBackendsTextAndCloses) {
    // Both values must be in place before openLobby(), because the notice is expected to be up
    // after its single frame.
    config().Notice = true;
    config().NoticeText = "Server upgrade tonight <b>&amp;</b> 10 % bonus";
    openLobby();
    ASSERT_TRUE(shown("Canvas/Notice"));
    // Compared character for character: the tags, the entity and the percent sign must arrive as
    // they were sent, neither interpreted nor stripped.
    EXPECT_EQ(text("Canvas/Notice/Text"), "Server upgrade tonight <b>&amp;</b> 10 % bonus");
    tap("Canvas/Notice/Close");
    EXPECT_FALSE(shown("Canvas/Notice"));
}

TEST_F(Lobby, ThePlayerWidgetsShowTheUserAndFollowEachRefresh) {
    core::UserController& me = user();
    me.Name = "Asha";
    me.Coin = 120;
    me.DepositCoin = 35;
    me.Avatar = "Avatar (6)";
    openLobby();
    EXPECT_EQ(text("Canvas/TopBar/Name"), "Asha");
    // The label is the sum of both balances: 120 + 35 = 155.
    EXPECT_EQ(text("Canvas/TopBar/Balance/Coins"), "155");
    EXPECT_EQ(sprite("Canvas/TopBar/Avatar"), "Avatar/Avatar (6)");

    // A refresh reply raises the hub event; the widgets follow at once.
    me.Coin = 2000000000;
    // Each balance fits a signed 32-bit integer (at most 2147483647) but their sum, 4000000000,
    // does not, so the widget has to add them in a wider type.
    me.DepositCoin = 2000000000;
    me.Avatar = "no such avatar";
    core::BoardDelegate::refreshDone("Move To Lobby", true);
    EXPECT_EQ(text("Canvas/TopBar/Balance/Coins"), "4000000000");
    EXPECT_EQ(sprite("Canvas/TopBar/Avatar"), "images/user-default");

    // Hidden, the lobby hears no more of the hub.
    engine.loadSceneNow("Showcase");
    engine.frame(0);
    // The lobby must unsubscribe when it goes: a handler left behind would be called by the next
    // refresh for widgets of a scene that has been left.
    EXPECT_EQ(core::BoardDelegate::onUserVerificationDone.count(), 0u);
}

TEST_F(Lobby, RegainingTheFocusRefreshesAndLosingItDoesNothing) {
    openLobby();
    ASSERT_EQ(refreshes, 1);
    engine.setFocus(false);
    EXPECT_EQ(refreshes, 1);
    engine.setFocus(true);
    EXPECT_EQ(refreshes, 2);
    // Regaining the focus asks for new data but is not a new showing, so "Lobby" is not reported
    // again.
    EXPECT_EQ(std::count(usage.begin(), usage.end(), "Lobby"), 1);
}

TEST_F(Lobby, TheVideoButtonShowsWhenEnabledAndOpensTheLink) {
    config().Youtube = true;
    config().YouTubeLink = "https://video.example/talvine";
    openLobby();
    ASSERT_TRUE(shown("Canvas/Youtube"));
    tap("Canvas/Youtube");
    EXPECT_EQ(opened, std::vector<std::string>{"https://video.example/talvine"});
    // With the link gone the button can still be tapped but opens nothing: the single entry is
    // from the first tap.
    config().YouTubeLink.clear();
    tap("Canvas/Youtube");
    EXPECT_EQ(opened.size(), 1u);
    // The refresh event never hides it; the next showing does until the player data is read.
    config().Youtube = false;
    core::BoardDelegate::refreshDone("Move To Lobby", true);
    EXPECT_TRUE(shown("Canvas/Youtube"));
}

TEST_F(Lobby, TheRewardedVideoButtonAsksTheAdvertService) {
    openLobby();
    tap("Canvas/FreeCoins");
    EXPECT_EQ(rewardVideos, 1);
    EXPECT_TRUE(shown("Canvas/FreeCoinPanel")) << "behind the video, with what rewards it";
    tap("Canvas/FreeCoinPanel/Card/Close");
    engine.services().remove<core::VideoAdverts>();
    tap("Canvas/FreeCoins"); // no advert service: nothing happens
    EXPECT_EQ(rewardVideos, 1);
}

TEST_F(Lobby, TheTopBarOpensTheMenuAndTheAddCashPanel) {
    openLobby();
    // Drops the "Lobby" entry, so the last check proves that these two buttons report nothing. The
    // menu's own Add Cash entry does report, though it opens the same panel.
    usage.clear();
    tap("Canvas/TopBar/Balance/AddCash");
    EXPECT_TRUE(shown("Canvas/AddCashPanel"));
    tap("Canvas/AddCashPanel/Card/Close");
    tap("Canvas/TopBar/Menu");
    EXPECT_TRUE(shown("Canvas/MenuPanel"));
    EXPECT_TRUE(usage.empty());
}

TEST_F(Lobby, TheOnlineLaunchesSetTheTableAndOpenTheStakePanel) {
    struct Case {
        const char* button;
        std::vector<std::string> actions;
        int tableType;
    };
    for (const Case& c : {Case{"PlayOnline", {"Load Online Game"}, 1}, Case{"PrivateTable", {}, 2}}) {
        SCOPED_TRACE(c.button);
        // Loading the lobby anew in each round also takes away the stake panel the round before
        // left open.
        openLobby();
        // Seats a bot, so that the Bot flag found false below is the launch's own doing.
        gm().matchWriter().seatOfflineOpponent("Computer", "Avatar (1)", true); // left over from a practice game
        usage.clear();
        tap(std::string("Canvas/Modes/") + c.button);
        EXPECT_EQ(usage, c.actions);
        EXPECT_EQ(gm().match().TableType, c.tableType);
        EXPECT_TRUE(gm().match().Multiplayer);
        EXPECT_FALSE(gm().match().Opponent->Bot);
        EXPECT_TRUE(shown("Canvas/TablePricePanel"));
        // An online launch stops at the stake panel and does not change the scene by itself.
        EXPECT_EQ(engine.activeSceneName(), "Lobby");
    }
}

TEST_F(Lobby, TheOfflineLaunchesSeatAFreshOpponentAndLoadTheBoard) {
    struct Case {
        const char* button;
        const char* action;
        const char* name;
        const char* avatar;
        bool bot;
    };
    // VsComputer comes a second time after TwoPlayers to show that the human opponent "Yellow"
    // leaves nothing behind: name, avatar and Bot flag must all be set again.
    for (const Case& c : {Case{"VsComputer", "Practice Game", "Computer", "Avatar (1)", true},
                          Case{"TwoPlayers", "Two Player Practice", "Yellow", "Avatar (2)", false},
                          Case{"VsComputer", "Practice Game", "Computer", "Avatar (1)", true}}) {
        SCOPED_TRACE(c.button);
        openLobby();
        // Puts the match into online play first, so Multiplayer has to be switched off by the
        // launch.
        gm().matchWriter().playOnline();
        const auto previous = gm().match().Opponent;
        usage.clear();
        tap(std::string("Canvas/Modes/") + c.button);
        if (c.bot)
            tap("Canvas/LevelPanel/Card/Easy"); // the level choice comes first
        else
            tap("Canvas/TwoPlayerPanel/Card/Play"); // and the seats' names
        EXPECT_EQ(usage, std::vector<std::string>{c.action});
        // Opponents are compared by handle: changing the old one in place would also change it for
        // whoever still holds it.
        EXPECT_NE(gm().match().Opponent, previous);
        EXPECT_EQ(gm().match().Opponent->ID, 0);
        EXPECT_EQ(gm().match().Opponent->Name, c.name);
        EXPECT_EQ(gm().match().Opponent->Avatar, c.avatar);
        EXPECT_EQ(gm().match().Opponent->Bot, c.bot);
        EXPECT_FALSE(gm().match().Multiplayer);
        EXPECT_EQ(engine.activeSceneName(), "Lobby"); // loaded in the background
        EXPECT_EQ(nextScene(), "Board");
    }
}

} // namespace
} // namespace talvine::testing
