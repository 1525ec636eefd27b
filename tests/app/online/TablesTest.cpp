// The stake panel, the room panel with its waiting window and code part, and the private-join panel, in
// the real lobby against the recording room client.
#include <set>

#include "OnlineFixture.h"
#include "core/Texts.h"
#include "online/CreateTable.h"
#include "online/PrivateJoinGame.h"
#include "online/TablePrice.h"
#include "platform/random/Random.h"
#include "platform/share/Share.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"

namespace talvine::testing {
namespace {

namespace texts = core::texts;

const std::string kPanel = "Canvas/TablePricePanel";
const std::string kTables = kPanel + "/Card/Tables";
const std::string kRoom = kPanel + "/OnlinePanel";
const std::string kJoin = kPanel + "/JoinGamePanel";

// Starts in the lobby with the recorded calls and messages emptied, so a test can compare whole
// lists from its first tap on.
struct Tables : OnlineFixture {
    void SetUp() override {
        OnlineFixture::SetUp();
        openLobby();
    }
    // Looked up anew at each use, because openLobby() loads the scene again and a reference taken
    // before it would belong to the old panel.
    online::TablePrice& stakes() { return *object(kPanel).getComponent<online::TablePrice>(); }
    online::CreateTable& room() { return *object(kRoom).getComponent<online::CreateTable>(); }
    float labelOpacity(const std::string& price) {
        return object(kTables + "/Prices/Price " + price).getComponent<ui::Image>()->opacity;
    }
    // From the lobby's launch to the room panel subscribed in room AC3DE4.
    void seatedAtStakeTable() {
        // Taps through to the search at the first stake and plays the service's answers: 0 for the
        // join, 0 for the subscription. The game request sent on subscribing is cleared too, so a
        // later check of the sent list starts empty.
        tap("Canvas/Modes/PlayOnline");
        tap(kTables + "/PlayButton");
        joined(0);
        subscribed(0);
        calls();
        sent.clear();
    }
};

TEST_F(Tables, TheLabelsFollowTheListAndTheSliderPicksTheStakeWithItsNoteAndLock) {
    tap("Canvas/Modes/PlayOnline");
    online::TablePrice& panel = stakes();
    EXPECT_EQ(panel.priceArray, (std::vector<int>{10, 50, 100}));
    ASSERT_EQ(panel.PriceLabel.size(), 3u);
    // The slider runs over positions in the list, not prices: three tables give 0 to 2, and 2 is
    // the table at 100.
    EXPECT_FLOAT_EQ(panel.priceSlider->minValue(), 0);
    EXPECT_FLOAT_EQ(panel.priceSlider->maxValue(), 2);
    EXPECT_EQ(text(kTables + "/Prices/Price 100/Text"), "100");
    EXPECT_EQ(text(kTables + "/Stake/TitlePrice"), "10");
    EXPECT_EQ(text(kTables + "/Stake/Detail"), "Open all day");
    EXPECT_FLOAT_EQ(labelOpacity("10"), 1.0f);
    EXPECT_FLOAT_EQ(labelOpacity("50"), 0.5f);
    EXPECT_FLOAT_EQ(labelOpacity("100"), 0.5f);
    EXPECT_EQ(gm().match().RoomFee, 10);
    EXPECT_FALSE(shown(kTables + "/Stake/Lock"));
    EXPECT_EQ(text(kTables + "/PlayButton/Text"), texts::stakeTables::PlayNow);
    EXPECT_FALSE(shown(kPanel + "/Card/PrivatePanel"));

    // Two steps on: the locked table, no stake, and the Part's refusal.
    tap(kTables + "/SliderRow/More");
    tap(kTables + "/SliderRow/More");
    tap(kTables + "/SliderRow/More"); // the slider stops at the last table
    EXPECT_FLOAT_EQ(panel.priceSlider->value(), 2);
    EXPECT_EQ(text(kTables + "/Stake/TitlePrice"), "100");
    EXPECT_TRUE(shown(kTables + "/Stake/Lock"));
    // The third entry has ON 0. A locked table can be looked at but leaves the match without a
    // stake, and the play button answers with the refusal instead of opening the room panel.
    EXPECT_FALSE(panel.isOpen);
    EXPECT_EQ(gm().match().RoomFee, 0);
    EXPECT_FLOAT_EQ(labelOpacity("100"), 1.0f);
    EXPECT_FLOAT_EQ(labelOpacity("10"), 0.5f);
    tap(kTables + "/PlayButton");
    EXPECT_EQ(messageBox(), std::make_pair(std::string("Error"), std::string(texts::stakeTables::Locked)));
    EXPECT_FALSE(shown(kRoom));
    tap("MessagePanel/Panel/Card/Ok");

    // A tap on a stake's label picks it; the panel shown again starts from the first table.
    tap(kTables + "/Prices/Price 50");
    EXPECT_EQ(gm().match().RoomFee, 50);
    EXPECT_EQ(text(kTables + "/Stake/Detail"), "Open in the evening");
    tap(kPanel + "/Card/Close");
    EXPECT_FALSE(shown(kPanel));
    tap("Canvas/Modes/PlayOnline");
    EXPECT_EQ(gm().match().RoomFee, 10);
    // Nothing took the calls since the lobby opened, so this covers the whole test, the refused
    // tap included.
    EXPECT_EQ(calls(), std::vector<std::string>{}) << "no room is asked for before the play button";
}

// What the winner takes is the pot of both stakes less the house's share, as the backend tells it.
TEST_F(Tables, TheStakePanelSaysWhatTheWinnerTakes) {
    struct Case {
        int percent; // -1: the backend does not tell
        const char* price;
        const char* share;
        const char* note; // the end of the stake note
    };
    // The prize is twice the stake less the percentage: 2 x 50 = 100, less 25 percent, is 75. With
    // 0 percent the full 200 is named, and the lock on the table at 100 does not hide the line.
    // Without a percentage the text names no amount. The escaped bytes are a middle dot in UTF-8.
    for (const Case& c : {Case{10, "10", "Stake 10 \xC2\xB7 the winner takes 18", "less the house's 10%."},
                          Case{10, "50", "Stake 50 \xC2\xB7 the winner takes 90", "less the house's 10%."},
                          Case{25, "50", "Stake 50 \xC2\xB7 the winner takes 75", "less the house's 25%."},
                          Case{0, "100", "Stake 100 \xC2\xB7 the winner takes 200", "less the house's 0%."},
                          Case{-1, "10", "Stake 10 \xC2\xB7 the winner takes both stakes, less the house's share",
                               "less the house's share."}}) {
        SCOPED_TRACE(c.share);
        // Changed while the panel is closed; opening it and picking a price must show the new
        // share without rebuilding the lobby.
        config().CommissionPercent = c.percent;
        tap("Canvas/Modes/PlayOnline");
        tap(kTables + "/Prices/Price " + std::string(c.price));
        EXPECT_EQ(text(kTables + "/Share"), c.share);
        const std::string note = text(kTables + "/StakeNote");
        EXPECT_EQ(note.substr(note.size() - std::string(c.note).size()), c.note) << note;
        tap(kPanel + "/Card/Close");
    }
}

TEST_F(Tables, TheCoinsCoverAStakeWhenWinningsAndDepositsTogetherReachIt) {
    // The two prices sit on either side of the user's 30 + 20 = 50 coins: 50 is just covered, 51
    // is one short. The second entry also gives its price and ON as numbers, not text.
    config().TablePrice = nlohmann::json::parse(R"({"ONLINE":[{"price":"50","ON":"1"},{"price":51,"ON":1}]})");
    user().Coin = 30;
    user().DepositCoin = 20;
    openLobby(); // the panel reads the list when the lobby builds it
    tap("Canvas/Modes/PlayOnline");
    EXPECT_EQ(text(kTables + "/Balance"), "Your coins: 50");
    tap(kTables + "/SliderRow/More");
    tap(kTables + "/PlayButton");
    EXPECT_EQ(messageBox().second, texts::stakeTables::TooFewCoins);
    EXPECT_FALSE(shown(kRoom));
    EXPECT_EQ(calls(), std::vector<std::string>{});
    tap("MessagePanel/Panel/Card/Ok");
    tap(kTables + "/SliderRow/Less");
    tap(kTables + "/PlayButton");
    EXPECT_TRUE(shown(kRoom));
    EXPECT_EQ(calls(), std::vector<std::string>{"join with FEE=50 ROOM_TYPE=1"});
}

// Creating costs the stake, so it is refused without coins, while the way to the code field stays
// open: the stake of a friend's table is not known until it is joined.
TEST_F(Tables, APrivateTableIsCreatedAtAStakeAndJoiningByCodeNeedsNoCoins) {
    user().DepositCoin = 0;
    tap("Canvas/Modes/PrivateTable");
    EXPECT_EQ(text(kPanel + "/Card/Ribbon/Title"), "Private Table");
    EXPECT_EQ(text(kTables + "/PlayButton/Text"), texts::stakeTables::CreateTable);
    EXPECT_TRUE(shown(kPanel + "/Card/PrivatePanel"));
    EXPECT_FALSE(shown(kTables + "/StakeNote"));
    tap(kTables + "/PlayButton");
    EXPECT_EQ(messageBox().second, texts::stakeTables::TooFewCoins);
    tap("MessagePanel/Panel/Card/Ok");
    tap(kPanel + "/Card/PrivatePanel/JoinButton");
    EXPECT_TRUE(shown(kJoin));
    EXPECT_EQ(calls(), std::vector<std::string>{}) << "nothing is joined before a code is typed";
}

TEST_F(Tables, AnEmptyOrUnreadableListShowsAMessageAndNoStake) {
    // In turn: no ONLINE key, an object in place of the array, an empty array, a price that is no
    // number, entries without a usable price (a negative one among them), and an array at the top
    // level. Each must end in the same message, with the stake at 0 and no labels.
    for (const char* list :
         {R"({})", R"({"ONLINE":{}})", R"({"ONLINE":[]})", R"({"ONLINE":[{"price":"ten","ON":"1"}]})",
          R"({"ONLINE":[{"TimingLabel":"no price"}, "junk", 7, null, {"price":"-5","ON":"1"}]})", R"([1,2])"}) {
        SCOPED_TRACE(list);
        config().TablePrice = nlohmann::json::parse(list);
        openLobby();
        tap("Canvas/Modes/PlayOnline");
        EXPECT_TRUE(shown(kPanel + "/Card/NoTables"));
        EXPECT_FALSE(shown(kTables));
        EXPECT_EQ(gm().match().RoomFee, 0);
        EXPECT_TRUE(stakes().PriceLabel.empty());
    }
    // The readable entries of a mixed list still make tables; "ON" may be a number.
    config().TablePrice = nlohmann::json::parse(R"({"ONLINE":["junk", {"price":20,"ON":1,"TimingLabel":"ok"}]})");
    openLobby();
    tap("Canvas/Modes/PrivateTable");
    EXPECT_TRUE(shown(kTables));
    // The unreadable entry is dropped without leaving a gap, so the table at 20 is first and
    // becomes the stake at once.
    EXPECT_EQ(stakes().priceArray, std::vector<int>{20});
    EXPECT_EQ(gm().match().RoomFee, 20);
    EXPECT_TRUE(shown(kPanel + "/Card/PrivatePanel")) << "a code can be joined whatever the list";
}

TEST_F(Tables, WithoutALinkThePanelSaysSoAndALinkLostForGoodIsTriedAgain) {
    connection(5);
    // Calls since the last look.
    auto connects = [&] {
        // calls() empties the record, so each count covers what happened since the count before.
        const auto asked = calls();
        return std::count(asked.begin(), asked.end(), "connect 42 with auth");
    };
    connects();
    // Opening the panel already tries again, so the link may be up by the time a table is chosen.
    tap("Canvas/Modes/PlayOnline");
    EXPECT_EQ(connects(), 1);
    tap(kTables + "/PlayButton");
    EXPECT_EQ(messageBox().second, "You are not connected to the game server yet. Please try again in a moment.");
    EXPECT_FALSE(shown(kRoom));
    // The tap is refused, but the try made on opening has had no answer yet, so a second one is
    // not started beside it.
    EXPECT_EQ(connects(), 0) << "not again while that try is under way";
    tap("MessagePanel/Panel/Card/Ok");
    connection(5); // that try failed too: the next tap tries once more
    tap(kTables + "/PlayButton");
    EXPECT_EQ(connects(), 1);
    tap("MessagePanel/Panel/Card/Ok");
    // And so does the panel by itself while it is up, every few seconds.
    connection(5);
    // Code 5 ended the try under way; with no further tap the open panel asks again after one
    // retry interval.
    engine.advance(online::TablePrice::LinkRetrySeconds);
    EXPECT_EQ(connects(), 1);
    connection(5);
    tap(kPanel + "/Card/Close");
    // Twice the interval, so a retry still running after the close would show up in the count.
    engine.advance(2 * online::TablePrice::LinkRetrySeconds);
    EXPECT_EQ(connects(), 0) << "not once the panel is closed";
    tap("Canvas/Modes/PlayOnline");
    EXPECT_EQ(connects(), 1);
    connection(0);
    tap(kTables + "/PlayButton");
    EXPECT_TRUE(shown(kRoom));
}

// The whole way to a seat, one answer at a time: a join by properties, a new room when there is
// none, a join of it by id, the subscription, and then the game request.
TEST_F(Tables, AStakeTableWithNoRoomCreatesOneJoinsItSubscribesAndAsksForTheGameOnce) {
    tap("Canvas/Modes/PlayOnline");
    tap(kTables + "/PlayButton");
    EXPECT_TRUE(shown(kRoom + "/Card/Loading"));
    EXPECT_FALSE(shown(kRoom + "/Card/OpponentFind"));
    EXPECT_EQ(calls(), std::vector<std::string>{"join with FEE=10 ROOM_TYPE=1"});
    joined(2, ""); // no room at that stake
    EXPECT_EQ(calls(), std::vector<std::string>{"create Match Connect 2 FEE=10 ROOM_TYPE=1"});
    created(0);
    // Creating a room does not seat the user in it, so it is joined by its id next.
    EXPECT_EQ(calls(), std::vector<std::string>{"join AC3DE4"});
    EXPECT_EQ(text(kRoom + "/Card/RoomMessage"), texts::onlineTable::Joined);
    EXPECT_FALSE(shown(kRoom + "/Card/Loading"));
    joined(0);
    EXPECT_EQ(calls(), std::vector<std::string>{"subscribe AC3DE4"});
    // roomStatus is 1 once the room is joined and 2 once it is subscribed.
    EXPECT_EQ(room().roomStatus, 1);
    // Kept to show that subscribing puts another record in its place; ID -1 marks that no opponent
    // is known yet.
    const auto before = gm().match().Opponent;
    subscribed(0);
    EXPECT_EQ(room().roomStatus, 2);
    EXPECT_EQ(sent, std::vector<std::string>{kGameRequest});
    EXPECT_TRUE(shown(kRoom + "/Card/OpponentFind"));
    EXPECT_FALSE(shown(kRoom + "/Card/ShareCodePanel"));
    EXPECT_NE(gm().match().Opponent, before) << "a new record waits for the opponent";
    EXPECT_EQ(gm().match().Opponent->ID, -1);
    EXPECT_FALSE(gm().match().Opponent->Bot);
    // The lines are matched as the app logs them, the three o's included; the number is the result
    // code of that answer.
    for (const char* line : {"Rooom Join 2", "Rooom Create 0", "Rooom Join 0", "Rooom Sub 0"})
        EXPECT_TRUE(logs.contains(line)) << line;
}

TEST_F(Tables, FailedJoinsAndSubscriptionsFallBackToANewRoomAndAFailedCreationSaysSo) {
    tap("Canvas/Modes/PlayOnline");
    tap(kTables + "/PlayButton");
    joined(0);
    calls();
    // A subscription that fails is treated like a join that finds no room: a new one is created at
    // the same stake. If that fails as well, the search ends with a message and without another
    // call.
    subscribed(2);
    EXPECT_EQ(calls(), std::vector<std::string>{"create Match Connect 2 FEE=10 ROOM_TYPE=1"});
    created(7, "");
    EXPECT_EQ(text(kRoom + "/Card/RoomMessage"), texts::onlineTable::NotCreated);
    EXPECT_EQ(calls(), std::vector<std::string>{});
    EXPECT_TRUE(sent.empty());
}

TEST_F(Tables, TheGameStartsOnlyOnceRoomInfoHasNamedAnotherPlayer) {
    seatedAtStakeTable();
    // Neither a deal before ROOM_INFO nor one after a list with the user alone may open the board,
    // since there would be no opponent to play.
    server(R"({"TAG":"START_DEAL"})");
    server(R"x({"TAG":"ROOM_INFO","ROOM_DATA":[{"PLAYER_ID":"42","DISPLAY_NAME":"Asha","PIC":"Avatar (3)"}]})x");
    server(R"({"TAG":"START_DEAL"})");
    engine.advance(0.05);
    EXPECT_FALSE(gm().match().OpponentFind);
    EXPECT_EQ(engine.activeSceneName(), "Lobby");
    // Unreadable messages change nothing.
    server("not json");
    // A list that is no array and an id that is no number must not count as an opponent.
    server(R"({"TAG":"ROOM_INFO","ROOM_DATA":"nobody"})");
    server(R"({"TAG":"ROOM_INFO","ROOM_DATA":[{"PLAYER_ID":"x"}]})");
    EXPECT_FALSE(gm().match().OpponentFind);

    // Ids are read as numbers and as text. The user's own entry is skipped, so 77 becomes the
    // opponent although it comes second.
    server(
        R"x({"TAG":"ROOM_INFO","ROOM_DATA":[{"PLAYER_ID":42,"DISPLAY_NAME":"Asha"},{"PLAYER_ID":"77","DISPLAY_NAME":"Ravi","PIC":"Avatar (5)"}]})x");
    EXPECT_TRUE(gm().match().OpponentFind);
    EXPECT_EQ(gm().match().Opponent->ID, kThem);
    EXPECT_EQ(gm().match().Opponent->Name, "Ravi");
    EXPECT_EQ(gm().match().Opponent->Avatar, "Avatar (5)");
    engine.advance(0.5); // the waiting window's next refresh
    EXPECT_EQ(text(kRoom + "/Card/OpponentFind/OpponentName"), "Ravi");
    EXPECT_EQ(sprite(kRoom + "/Card/OpponentFind/OpponentImage"), "Avatar/Avatar (5)");
    server(R"({"TAG":"START_DEAL"})");
    engine.advance(0.02);
    EXPECT_EQ(engine.activeSceneName(), "Board");
}

TEST_F(Tables, TheWaitingWindowShowsTheUserAndARandomAvatarEveryHalfSecond) {
    // A fixed seed makes the drawn avatars, and with them the count of different ones below, the
    // same on each run.
    random::seed(7);
    seatedAtStakeTable();
    EXPECT_EQ(text(kRoom + "/Card/OpponentFind/PlayerName"), "Asha");
    EXPECT_EQ(sprite(kRoom + "/Card/OpponentFind/PlayerImage"), "Avatar/Avatar (3)");
    EXPECT_EQ(text(kRoom + "/Card/OpponentFind/OpponentName"), texts::onlineTable::Searching);
    EXPECT_EQ(text(kRoom + "/Card/OpponentFind/Stake"), "Stake 10 \xC2\xB7 the winner takes 18");
    std::set<std::string> seen;
    for (int i = 0; i < 12; ++i) {
        const std::string shown = sprite(kRoom + "/Card/OpponentFind/OpponentImage");
        ASSERT_EQ(shown.rfind("Avatar/Avatar (", 0), 0u) << shown;
        // The prefix checked above is 15 characters long, so the number starts there, and stoi
        // stops at the closing bracket.
        const int n = std::stoi(shown.substr(15));
        EXPECT_TRUE(n >= 1 && n <= 49) << n;
        seen.insert(shown);
        engine.advance(0.5);
    }
    // Draws may repeat, so twelve looks need not give twelve avatars; four different ones are
    // enough to show that the picture changes.
    EXPECT_GE(seen.size(), 4u);
    EXPECT_EQ(text(kRoom + "/Card/OpponentFind/OpponentName"), texts::onlineTable::Searching);
}

// The search shows how long it has run, and every minute without an opponent offers to wait on or leave.
TEST_F(Tables, TheWaitingWindowCountsTheWaitAndOffersAWayOutEachMinute) {
    const std::string window = kRoom + "/Card/OpponentFind";
    seatedAtStakeTable();
    EXPECT_EQ(text(window + "/Elapsed"), "Waiting 0:00");
    // The seconds are cut, not rounded: 59.9 and the 0.02 of the subscription's answer still read
    // 0:59. The next 0.2 pass the minute and bring the offer.
    engine.advance(59.9);
    EXPECT_EQ(text(window + "/Elapsed"), "Waiting 0:59");
    EXPECT_FALSE(shown(window + "/TimeOut"));
    engine.advance(0.2);
    ASSERT_TRUE(shown(window + "/TimeOut"));
    screenshot("tables-waiting-offer.png");
    tap(window + "/TimeOut/KeepWaiting");
    EXPECT_FALSE(shown(window + "/TimeOut"));
    // The offer was answered at about 60.1 seconds. 59.8 more stay short of a minute from then,
    // 0.3 more pass it, and the elapsed time, which the answer did not reset, reads 2:00.
    engine.advance(59.8);
    EXPECT_FALSE(shown(window + "/TimeOut")) << "a minute from the answer";
    engine.advance(0.3);
    EXPECT_EQ(text(window + "/Elapsed"), "Waiting 2:00");
    ASSERT_TRUE(shown(window + "/TimeOut"));
    // Leaving from the offer leaves the table; no stake was taken while waiting alone.
    tap(window + "/TimeOut/Leave");
    EXPECT_EQ(sent, std::vector<std::string>{kLeaveGame});
    EXPECT_EQ(calls(), std::vector<std::string>{"leave AC3DE4"});
    EXPECT_FALSE(shown(kRoom));

    // Shown again, the count starts over; an opponent found takes the offer away for good.
    tap(kTables + "/PlayButton");
    joined(0);
    subscribed(0);
    EXPECT_EQ(text(window + "/Elapsed"), "Waiting 0:00");
    engine.advance(60.1);
    ASSERT_TRUE(shown(window + "/TimeOut"));
    server(R"x({"TAG":"ROOM_INFO","ROOM_DATA":[{"PLAYER_ID":"42"},{"PLAYER_ID":"77","DISPLAY_NAME":"Ravi"}]})x");
    EXPECT_FALSE(shown(window + "/TimeOut"));
    // Two full minutes, in which a search without an opponent would have made the offer again.
    engine.advance(120);
    EXPECT_FALSE(shown(window + "/TimeOut"));
}

TEST_F(Tables, APrivateTableShowsTheCreatedRoomsIdAsItsCodeAndCopiesIt) {
    tap("Canvas/Modes/PrivateTable");
    tap(kTables + "/PlayButton");
    EXPECT_EQ(text(kRoom + "/Card/Ribbon/Title"), "Private Table");
    // A private table skips the search and is created at once, with ROOM_TYPE 2 where a stake
    // table has 1.
    EXPECT_EQ(calls(), std::vector<std::string>{"create Match Connect 2 FEE=10 ROOM_TYPE=2"});
    created(0, "QX7M4P");
    EXPECT_EQ(calls(), std::vector<std::string>{"join QX7M4P"});
    joined(0, "QX7M4P");
    subscribed(0, "QX7M4P");
    EXPECT_EQ(sent, std::vector<std::string>{kGameRequest});
    EXPECT_TRUE(shown(kRoom + "/Card/ShareCodePanel"));
    EXPECT_FALSE(shown(kRoom + "/Card/OpponentFind"));
    EXPECT_EQ(text(kRoom + "/Card/ShareCodePanel/CodeBox/RoomID"), "QX7M4P");
    EXPECT_EQ(text(kRoom + "/Card/ShareCodePanel/Stake"), "Stake 10 \xC2\xB7 the winner takes 18");
    EXPECT_FALSE(shown(kRoom + "/Card/ShareCodePanel/Copied"));
    tap(kRoom + "/Card/ShareCodePanel/Copy");
    EXPECT_EQ(share::lastClipboardText(), "QX7M4P");
    EXPECT_TRUE(shown(kRoom + "/Card/ShareCodePanel/Copied"));
    // The opponent record the lobby prepared stays; "ROOM_INFO" writes into it.
    const auto record = gm().match().Opponent;
    // The entry has no PIC, which leaves the avatar empty and does not make the entry unreadable.
    server(R"({"TAG":"ROOM_INFO","ROOM_DATA":[{"PLAYER_ID":"77","DISPLAY_NAME":"Ravi"}]})");
    EXPECT_EQ(gm().match().Opponent, record);
    EXPECT_EQ(record->Name, "Ravi");
    EXPECT_EQ(record->Avatar, "");
}

TEST_F(Tables, ClosingSendsLeaveGameAndLeavesTheRoomRememberedOnceOneWasJoined) {
    tap("Canvas/Modes/PlayOnline");
    tap(kTables + "/PlayButton");
    calls();
    tap(kRoom + "/Card/Leave"); // before any room
    // LEAVE_GAME is sent on closing even though no room was joined; the call to the room service
    // needs a room id, and none is known yet.
    EXPECT_EQ(sent, std::vector<std::string>{kLeaveGame});
    EXPECT_EQ(calls(), std::vector<std::string>{});
    EXPECT_FALSE(shown(kRoom));

    tap(kTables + "/PlayButton");
    joined(0);
    calls();
    sent.clear();
    tap(kRoom + "/Card/Close");
    EXPECT_EQ(sent, std::vector<std::string>{kLeaveGame});
    EXPECT_EQ(calls(), std::vector<std::string>{"leave AC3DE4"});
    // Shown again: a new search; closed before its results, the room of the earlier showing is left.
    tap(kTables + "/PlayButton");
    EXPECT_TRUE(shown(kRoom + "/Card/Loading"));
    EXPECT_EQ(calls(), std::vector<std::string>{"join with FEE=10 ROOM_TYPE=1"});
    tap(kRoom + "/Card/Leave");
    EXPECT_EQ(calls(), std::vector<std::string>{"leave AC3DE4"});
}

// The game server finds a match waiting at another table of the stake: the user's table is left for it,
// and a seat there that is gone meanwhile makes a new table as any failed join does.
TEST_F(Tables, AMatchFoundAtAnotherTableMovesTheUserThere) {
    seatedAtStakeTable();
    server(R"({"TAG":"MATCH_FOUND", "ROOM":"XY7K9M"})");
    // The old room is left before the new one is joined, so the user does not hold seats at two
    // tables at once.
    EXPECT_EQ(calls(), (std::vector<std::string>{"leave AC3DE4", "join XY7K9M"}));
    EXPECT_TRUE(shown(kRoom + "/Card/OpponentFind")) << "the wait goes on where it is";
    joined(0, "XY7K9M");
    subscribed(0, "XY7K9M");
    EXPECT_EQ(calls(), std::vector<std::string>{"subscribe XY7K9M"});
    // seatedAtStakeTable() cleared the first request, so this one is the new table's: moving to
    // another table means asking for the game again there.
    EXPECT_EQ(sent, std::vector<std::string>{kGameRequest});
    EXPECT_EQ(room().RoomNumber, "XY7K9M");
    server(R"({"TAG":"MATCH_FOUND", "ROOM":"XY7K9M"})"); // where the user is already
    EXPECT_EQ(calls(), std::vector<std::string>{});
    server(R"({"TAG":"MATCH_FOUND", "ROOM":"QQ3QQ4"})");
    calls();
    // The old table is already left by now, so the failed join cannot fall back to it and a new
    // table is created at the same stake.
    joined(3, "QQ3QQ4"); // taken meanwhile
    EXPECT_EQ(calls(), std::vector<std::string>{"create Match Connect 2 FEE=10 ROOM_TYPE=1"});
}

TEST_F(Tables, ARoomTheServiceClosesTakesThePanelDownWithTheReason) {
    seatedAtStakeTable();
    // The room's id decides: a notice for a room the user is not in changes nothing.
    client().reportRoomClosed("ZZZZZZ", "Some other room.");
    engine.advance(0.02);
    EXPECT_TRUE(shown(kRoom)) << "another room's notice";
    client().reportRoomClosed("AC3DE4", "A player does not have enough coins for the stake of 10.");
    engine.advance(0.02);
    EXPECT_FALSE(shown(kRoom));
    EXPECT_EQ(messageBox(), std::make_pair(std::string("Error"),
                                           std::string("A player does not have enough coins for the stake of 10.")));
    EXPECT_TRUE(sent.empty()) << "nothing is left to leave";
}

// Starts with the join panel open over a private table's stake panel, where the chosen stake is
// the list's first, 10.
struct JoinByCode : Tables {
    void SetUp() override {
        Tables::SetUp();
        tap("Canvas/Modes/PrivateTable");
        tap(kPanel + "/Card/PrivatePanel/JoinButton");
    }
    online::PrivateJoinGame& panel() { return *object(kJoin).getComponent<online::PrivateJoinGame>(); }
    // Whether the join button takes a tap; it is off while a join is under way.
    bool joinTappable() { return object(kJoin + "/Card/JoinButton").getComponent<ui::Button>()->interactable; }
    // Seated at a friend's table of that stake, the question about it asked.
    void seatedAtFriendsTable(int fee = 50) {
        type(kJoin + "/Card/Code", "AC3DE4");
        tap(kJoin + "/Card/JoinButton");
        // The table's stake comes with the join's answer: the subscription's answer below carries
        // no properties. The sent list is left alone, so a test can check that sitting down sent
        // nothing.
        joined(0, "AC3DE4", {{"FEE", fee}, {"ROOM_TYPE", 2}});
        subscribed(0);
        calls();
    }
};

TEST_F(JoinByCode, TheTypedCodeIsJoinedAsTypedAndAWrongOneIsSaidSo) {
    tap(kJoin + "/Card/Close"); // before any room: only "LEAVE_GAME"
    EXPECT_EQ(sent, std::vector<std::string>{kLeaveGame});
    EXPECT_EQ(calls(), std::vector<std::string>{});
    tap(kPanel + "/Card/PrivatePanel/JoinButton");
    sent.clear();

    // The trailing space is part of the code sent. The refusal with 4 leaves roomStatus at 0 and
    // makes the button tappable again.
    type(kJoin + "/Card/Code", "AC3DE4 ");
    tap(kJoin + "/Card/JoinButton");
    EXPECT_EQ(calls(), std::vector<std::string>{"join AC3DE4 "}) << "sent with the space";
    EXPECT_TRUE(shown(kJoin + "/Card/Loading"));
    EXPECT_FALSE(joinTappable()) << "one tap, one join";
    joined(4, "AC3DE4 ");
    EXPECT_EQ(text(kJoin + "/Card/RoomMessage"), texts::joinTable::WrongCode);
    EXPECT_FALSE(shown(kJoin + "/Card/Loading"));
    EXPECT_TRUE(joinTappable());
    EXPECT_EQ(panel().roomStatus, 0);

    type(kJoin + "/Card/Code", "AC3DE4");
    EXPECT_EQ(text(kJoin + "/Card/RoomMessage"), "") << "a corrected code clears the refusal";
    tap(kJoin + "/Card/JoinButton");
    calls();
    joined(0);
    EXPECT_EQ(text(kJoin + "/Card/RoomMessage"), texts::onlineTable::Joined);
    EXPECT_EQ(calls(), std::vector<std::string>{"subscribe AC3DE4"});
    // The join stands although the subscription failed: roomStatus stays 1, no game is asked for,
    // and closing the panel has a room to leave.
    subscribed(5);
    EXPECT_EQ(text(kJoin + "/Card/RoomMessage"), texts::joinTable::NotReached);
    EXPECT_EQ(panel().roomStatus, 1);
    EXPECT_TRUE(sent.empty());
    tap(kJoin + "/Card/Close");
    EXPECT_EQ(sent, std::vector<std::string>{kLeaveGame});
    EXPECT_EQ(calls(), std::vector<std::string>{"leave AC3DE4"});
    tap(kPanel + "/Card/PrivatePanel/JoinButton");
    EXPECT_EQ(text(kJoin + "/Card/RoomMessage"), "") << "a new showing starts without the old line";
}

TEST_F(JoinByCode, AFriendsTableShowsItsStakeAndAsksForTheGameOnlyOnceTheUserAgreesToPay) {
    const std::string question = kJoin + "/Card/Confirm";
    seatedAtFriendsTable(50);
    EXPECT_EQ(panel().roomStatus, 2);
    EXPECT_TRUE(sent.empty()) << "seated, and nothing asked for: the stakes are taken once both have asked";
    ASSERT_TRUE(shown(question));
    EXPECT_FALSE(shown(kJoin + "/Card/Code"));
    EXPECT_EQ(text(question + "/Stake"), "Stake 50 \xC2\xB7 the winner takes 90");
    EXPECT_EQ(text(question + "/Coins"), "Your coins: 100");
    EXPECT_EQ(text(question + "/Pay/Text"), "Pay 50 and play");
    screenshot("tables-join-confirm.png");
    tap(question + "/Pay");
    EXPECT_EQ(sent, std::vector<std::string>{kGameRequest});
    // The stake panel behind had set 10, its first table; agreeing replaces it with the friend's
    // 50.
    EXPECT_EQ(gm().match().RoomFee, 50) << "the stake of the match is the table's";
    EXPECT_FALSE(object(question + "/Pay").getComponent<ui::Button>()->interactable) << "asked for once";
    const auto record = gm().match().Opponent;
    server(
        R"x({"TAG":"ROOM_INFO","ROOM_DATA":[{"PLAYER_ID":"77","DISPLAY_NAME":"Ravi","PIC":"Avatar (5)"},{"PLAYER_ID":"42"}]})x");
    EXPECT_EQ(gm().match().Opponent, record);
    EXPECT_EQ(record->ID, kThem);
    server(R"({"TAG":"START_DEAL"})");
    engine.advance(0.02);
    EXPECT_EQ(engine.activeSceneName(), "Board");
}

TEST_F(JoinByCode, TooFewCoinsAreSaidDecliningLeavesAndAStakeThatCannotBeReadIsNotJoined) {
    const std::string question = kJoin + "/Card/Confirm";
    user().DepositCoin = 30;
    seatedAtFriendsTable(50);
    // 30 coins against 50: the coins are checked on the tap, nothing is sent, and the question
    // stays up so the user can still decline.
    tap(question + "/Pay");
    EXPECT_EQ(text(kJoin + "/Card/RoomMessage"), "You need 50 coins for this table and have 30.");
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(shown(question));
    // Declining leaves the table and offers the code again.
    tap(question + "/Cancel");
    EXPECT_EQ(sent, std::vector<std::string>{kLeaveGame});
    EXPECT_EQ(calls(), std::vector<std::string>{"leave AC3DE4"});
    EXPECT_FALSE(shown(question));
    EXPECT_TRUE(shown(kJoin + "/Card/Code"));
    EXPECT_TRUE(joinTappable());
    EXPECT_EQ(panel().roomStatus, 0);
    // A table without a readable stake: nobody is asked to pay an amount they cannot be told.
    sent.clear();
    // The code typed before is still in the field, so the button joins the same table again.
    tap(kJoin + "/Card/JoinButton");
    calls();
    // This answer has no FEE property, which is what makes the stake unreadable. The panel then
    // leaves by itself, after subscribing.
    joined(0);
    subscribed(0);
    EXPECT_FALSE(shown(question));
    EXPECT_EQ(text(kJoin + "/Card/RoomMessage"), "This table's stake cannot be read, so it cannot be joined.");
    EXPECT_EQ(sent, std::vector<std::string>{kLeaveGame});
    EXPECT_EQ(calls(), (std::vector<std::string>{"subscribe AC3DE4", "leave AC3DE4"}));
}

TEST_F(JoinByCode, ATableItsCreatorHasLeftIsToldAndLeftAndAnotherCodeCanBeTried) {
    seatedAtFriendsTable();
    sent.clear();
    // A list with the user alone means, at a friend's table, that its creator is gone. At a stake
    // table the same message means an opponent is still awaited.
    const std::string aloneInTheRoom =
        R"x({"TAG":"ROOM_INFO","ROOM_DATA":[{"PLAYER_ID":"42","DISPLAY_NAME":"Asha"}]})x";
    server(aloneInTheRoom);
    EXPECT_EQ(text(kJoin + "/Card/RoomMessage"),
              "The player who made this table has left it. Ask your friend for a new code.");
    EXPECT_EQ(sent, std::vector<std::string>{kLeaveGame});
    EXPECT_EQ(calls(), std::vector<std::string>{"leave AC3DE4"});
    EXPECT_EQ(panel().roomStatus, 0);
    EXPECT_TRUE(joinTappable());
    EXPECT_FALSE(shown(kJoin + "/Card/Confirm"));
    // The room was given up on the first message, so the same one again finds no room to leave and
    // makes no second call.
    server(aloneInTheRoom); // nothing more to leave
    EXPECT_EQ(calls(), std::vector<std::string>{});
    // The panel is ready for another code without being closed: typing takes the old refusal away
    // and the join goes to the new id.
    type(kJoin + "/Card/Code", "BB1234");
    EXPECT_EQ(text(kJoin + "/Card/RoomMessage"), "");
    tap(kJoin + "/Card/JoinButton");
    EXPECT_EQ(calls(), std::vector<std::string>{"join BB1234"});
}

} // namespace
} // namespace talvine::testing
