// The leaderboard: both tabs and what each asks for, pages fetched as the list reaches its end, the
// player's own place, replies that cannot be read, and the failure strip with its retry.
#include "LobbyBackendFixture.h"
#include "lobby/LeaderboardPanel.h"
#include "lobby/LeaderboardRow.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace talvine::testing {
namespace {

using nlohmann::json;

const std::string kBoard = "Canvas/LeaderboardPanel";
const std::string kTag = "LEADERBOARD";
const char* const kNames[] = {"Ravi", "Meera", "Dev", "Anya", "Kiran", "Zoya", "Omar"};

// Rows from..to (places), the player's own row at ownAt.
json rows(int from, int to, int ownAt = 0) {
    // Values fall by 7 a place, so place 3 has 2400 - 21 = 2379. Places start at 1, so the default
    // ownAt of 0 marks no row as the player's; the other ids start above 1000 and cannot meet 42.
    json out = json::array();
    for (int place = from; place <= to; ++place)
        out.push_back({{"place", place},
                       {"user_id", place == ownAt ? 42 : 1000 + place},
                       {"name", place == ownAt ? std::string("Asha") : kNames[place % 7] + std::to_string(place)},
                       {"avatar", "Avatar (" + std::to_string(place % 49 + 1) + ")"},
                       {"value", 2400 - place * 7}});
    return out;
}
// number counts from 0 while pages is a total: with 2 pages, the last one is number 1.
std::string page(const std::string& board, int number, int pages, const json& records, const json& own) {
    return LobbyBackendFixture::ok(
        {{"board", board}, {"page", number}, {"pages", pages}, {"rows", records}, {"own", own}});
}

struct Leaderboard : LobbyBackendFixture {
    lobby::LeaderboardPanel& panel() { return *app.object(kBoard).getComponent<lobby::LeaderboardPanel>(); }
    void open() { app.tap("Canvas/Leaderboard"); }
    // Waits without moving the engine's clock, so the panel's patience cannot run out during a
    // slow reply.
    bool loaded() {
        return settle([&] { return !panel().isLoading(); });
    }
    std::vector<lobby::LeaderboardRow*> shownRows() {
        std::vector<lobby::LeaderboardRow*> out;
        // A destroyed row can still be among the children, so rows of a list that was cleared are
        // passed over.
        for (const auto& row : panel().Container->children())
            if (!row->destroyed()) out.push_back(row->getComponent<lobby::LeaderboardRow>());
        return out;
    }
    std::vector<std::string> places() {
        std::vector<std::string> out;
        for (auto* row : shownRows()) out.push_back(row->Place->text);
        return out;
    }
    // An empty result means that the line is hidden; problem() reports the failure strip in the
    // same way.
    std::string own() { return app.shown(kBoard + "/Card/Own/Text") ? app.text(kBoard + "/Card/Own/Text") : ""; }
    std::string problem() {
        const std::string p = kBoard + "/Card/ListFrame/Problem";
        return app.shown(p) ? app.text(p + "/Text") : "";
    }
    // Pages down until the list is at its end (the page buttons stop there).
    void scrollToEnd() {
        const std::string down = kBoard + "/Card/Pager/Down";
        // Twenty taps at most, so a list that never reaches its end fails a check instead of
        // hanging the test.
        for (int i = 0; i < 20 && app.shown(down) && panel().down->interactable; ++i) app.tap(down);
        // Gives the panel a frame at the end of the list, where it can ask for the next page
        // before the test calls loaded().
        app.engine.frame(0);
    }
    std::vector<std::pair<std::string, std::string>> asked() {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& form : server.forms(kTag))
            out.emplace_back(WalletServer::field(form, "board"), WalletServer::field(form, "page"));
        return out;
    }
};

TEST_F(Leaderboard, BothBoardsComeAPageAtATimeAsTheListReachesItsEnd) {
    // The own place agrees with the rows: place 3 is worth 2379 in both. In the last reply a place
    // of 0 stands for a player who is not ranked.
    server.answer(kTag, {{200, page("rating", 0, 2, rows(1, 20, 3), {{"place", 3}, {"value", 2379}})},
                         {200, page("rating", 1, 2, rows(21, 26), {{"place", 3}, {"value", 2379}})},
                         {200, page("week", 0, 1, rows(1, 4), {{"place", 0}, {"value", 0}})}});
    app.screenshot("lobby-leaderboard-button.png");
    open();
    ASSERT_TRUE(app.shown(kBoard));
    ASSERT_TRUE(loaded());
    EXPECT_EQ(places().size(), 20u);
    EXPECT_EQ(places().front(), "#1");
    lobby::LeaderboardRow& first = *shownRows().front();
    // Place 1 takes kNames[1] with its number, the value 2400 - 7, and avatar 1 % 49 + 1 = 2.
    EXPECT_EQ(first.Name->text, "Meera1");
    EXPECT_EQ(first.Value->text, "2393");
    EXPECT_EQ(first.Avatar->spriteName(), "Avatar/Avatar (2)");
    EXPECT_FALSE(first.Coin->activeSelf()) << "ratings are no coins";
    EXPECT_EQ(own(), "You: #3 \u00b7 2379");
    EXPECT_NE(shownRows()[2]->Look->color, first.Look->color) << "the player's own row stands out";
    app.screenshot("leaderboard-rating.png");

    scrollToEnd();
    ASSERT_TRUE(loaded());
    // The second page's 6 rows are added below the first 20.
    EXPECT_EQ(places().size(), 26u);
    EXPECT_EQ(places().back(), "#26");
    scrollToEnd();
    app.engine.frame(0);
    EXPECT_EQ(asked(), (std::vector<std::pair<std::string, std::string>>{{"rating", "0"}, {"rating", "1"}}))
        << "no page past the last one";

    app.tap(kBoard + "/Card/ThisWeek");
    ASSERT_TRUE(loaded());
    EXPECT_EQ(asked().back(), (std::pair<std::string, std::string>{"week", "0"}));
    // Changing the tab replaces the rows instead of adding to them, and starts again from page 0.
    EXPECT_EQ(places(), (std::vector<std::string>{"#1", "#2", "#3", "#4"}));
    EXPECT_TRUE(shownRows().front()->Coin->activeSelf()) << "the week's board counts coins won";
    EXPECT_EQ(own(), "Not ranked yet: finish an online game");
    app.screenshot("leaderboard-week.png");

    // Every showing starts again on the rating tab; the back key closes it as its cross does.
    app.send({{"cmd", "key"}, {"key", "escape"}});
    EXPECT_FALSE(app.shown(kBoard));
    open();
    // The fourth request, after rating 0, rating 1 and week 0. Only three replies were listed, so
    // the test waits for the request and not for its answer.
    ASSERT_TRUE(settleRequests(kTag, 4));
    EXPECT_EQ(asked().back(), (std::pair<std::string, std::string>{"rating", "0"}));
}

TEST_F(Leaderboard, AFetchThatFailsKeepsTheRowsAndOffersARetry) {
    // Page 1 is asked for three times: first an OK without rows, which gets the panel's own
    // message, then a refusal, whose message is shown as it came, and at last the rows.
    server.answer(kTag, {{200, page("rating", 0, 3, rows(1, 20), {{"place", 0}, {"value", 0}})},
                         {200, ok({{"board", "rating"}})},
                         {200, notOk("The leaderboard is being updated. Try again in a minute.")},
                         {200, page("rating", 1, 3, rows(21, 40), {{"place", 0}, {"value", 0}})}});
    open();
    ASSERT_TRUE(loaded());
    scrollToEnd();
    ASSERT_TRUE(loaded());
    EXPECT_EQ(problem(), "The leaderboard could not be loaded.");
    EXPECT_EQ(places().size(), 20u) << "the rows shown stay";
    // The list is still at its end, which would normally ask for a page; the failure has to hold
    // that back.
    app.engine.frame(0);
    EXPECT_EQ(server.count(kTag), 2u) << "a failed page is not asked again until the player says so";
    app.screenshot("leaderboard-failed.png");

    app.tap(kBoard + "/Card/ListFrame/Problem/Retry");
    ASSERT_TRUE(loaded());
    EXPECT_EQ(problem(), "The leaderboard is being updated. Try again in a minute.") << "the backend's reason";
    app.tap(kBoard + "/Card/ListFrame/Problem/Retry");
    ASSERT_TRUE(loaded());
    EXPECT_EQ(problem(), "");
    EXPECT_EQ(places().size(), 40u);
    EXPECT_EQ(asked(), (std::vector<std::pair<std::string, std::string>>{
                           {"rating", "0"}, {"rating", "1"}, {"rating", "1"}, {"rating", "1"}}))
        << "the same page again";
}

TEST_F(Leaderboard, AReplyNeverAnsweredEndsAfterItsPatience) {
    server.answer(kTag, {WalletServer::never()});
    open();
    // loaded() would not do here: with no reply and the clock standing still, the fetch would go
    // on.
    ASSERT_TRUE(settleRequests(kTag, 1));
    EXPECT_TRUE(app.shown(kBoard + "/Card/ListFrame/Loading"));
    // The limit is counted in engine time, so stepping just past it needs no real waiting.
    app.engine.advance(lobby::LeaderboardPanel::kPatienceSeconds + 0.1);
    EXPECT_FALSE(app.shown(kBoard + "/Card/ListFrame/Loading"));
    EXPECT_EQ(problem(), "The server did not answer.");
}

TEST_F(Leaderboard, RepliesItCannotReadAreRefusedAndUnreadableRowsLeftOut) {
    json bad = rows(1, 3);
    // One row has a text for its place and another has no user id. Each is dropped alone, leaving
    // "#1" and no failure message.
    bad[1]["place"] = "second";
    bad[2].erase("user_id");
    // A bad row costs only itself, but a page is refused whole when its board or number is not the
    // one asked for, or when its rows are no list. An empty list is a good reply and brings no
    // failure message.
    const struct {
        const char* what;
        std::string body;
        std::vector<std::string> places;
        std::string problem;
    } cases[] = {
        {"rows that cannot be read", page("rating", 0, 1, bad, {{"place", 1}, {"value", 5}}), {"#1"}, ""},
        {"another board's page",
         page("week", 0, 1, rows(1, 3), json::object()),
         {},
         "The leaderboard could not be loaded."},
        {"another page",
         page("rating", 4, 5, rows(81, 83), json::object()),
         {},
         "The leaderboard could not be loaded."},
        {"rows that are no list",
         page("rating", 0, 1, json::object(), json::object()),
         {},
         "The leaderboard could not be loaded."},
        {"no data", ok(nullptr), {}, "The leaderboard could not be loaded."},
        {"an empty board", page("rating", 0, 0, json::array(), {{"place", 0}, {"value", 0}}), {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.answer(kTag, c.body);
        open();
        ASSERT_TRUE(loaded());
        EXPECT_EQ(places(), c.places);
        EXPECT_EQ(problem(), c.problem);
        // Closing makes the next open() a new showing, which asks for page 0 of the rating board
        // again.
        app.tap(kBoard + "/Card/Close");
    }
    // Asked once more because the loop has closed the panel: an empty board gets a notice in the
    // list, not the failure strip.
    server.answer(kTag, page("rating", 0, 0, json::array(), {{"place", 0}, {"value", 0}}));
    open();
    ASSERT_TRUE(loaded());
    EXPECT_EQ(app.text(kBoard + "/Card/ListFrame/Notice"), "Nobody is ranked here yet.");
}

} // namespace
} // namespace talvine::testing
