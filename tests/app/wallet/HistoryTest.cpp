// The history panel: each tab fetched once per showing, the rows drawn from each tab's records,
// replies that cannot be read, a fetch that is never answered or fails over a list already shown, the
// tabs' labels, and the list's scrolling.
#include <cmath>
#include <set>

#include <SDL_ttf.h>

#include "WalletFixture.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "wallet/GameCell.h"
#include "wallet/HistoryScroll.h"
#include "wallet/PaymentCell.h"
#include "wallet/RedeemCell.h"
#include "wallet/TransactionHistory.h"

namespace talvine::testing {
namespace {

using nlohmann::json;
using Rows = std::vector<std::vector<std::string>>;

// Wraps a tab's records in the backend's usual successful reply.
std::string ok(const json& data) {
    return json{{"status", "OK"}, {"message", ""}, {"data", data}}.dump();
}
// The status is passed as json rather than text, so a test can send "1", the number 1, or
// something that is no status at all, such as an object.
json payment(const std::string& id, const std::string& amount, const json& status) {
    return {{"request_id", id}, {"payed_amount", amount}, {"payment_date", "2026-12-01 10:00:00"}, {"status", status}};
}
json withdrawal(const std::string& amount, const json& status) {
    return {{"id", "7"},
            {"amount", amount},
            {"date", "2026-12-02 11:00:00"},
            {"status", status},
            {"mobile_number", "9876543210"},
            {"transfer_type", "1"}};
}
// The amount won and the fee differ, 90 against 50, so the price in a row tells which of the two
// the cell chose.
json game(const std::string& room, const json& players, const std::string& winner, const std::string& result) {
    return {{"room_id", room},   {"game_id", "G-" + room},  {"date", "2026-12-03 12:00:00"},
            {"player", players}, {"winner_player", winner}, {"winning_amount", "90"},
            {"join_fee", "50"},  {"result", result}};
}
// The result is JSON written out as text, because the player field of a game record is a string
// that has to be parsed a second time. That is why a test can put "not json" there.
std::string players(const std::string& opponentId, const std::string& opponentName) {
    return json::array({{{"PLAYER", "42"}, {"NAME", "Asha"}}, {{"PLAYER", opponentId}, {"NAME", opponentName}}}).dump();
}

struct History : WalletFixture {
    // The menu may still be up when the panel is opened a second time in one test, so its button
    // is tapped only if the menu is not shown.
    void open() {
        if (!app.shown("Canvas/MenuPanel")) app.tap("Canvas/TopBar/Menu");
        app.tap("Canvas/MenuPanel/Card/Transactions");
    }
    void tab(const std::string& name) { app.tap("Canvas/TransactionPanel/Card/" + name); }
    wallet::TransactionHistory& panel() {
        return *app.object("Canvas/TransactionPanel").getComponent<wallet::TransactionHistory>();
    }
    // True as well after a fetch that failed or ran out of patience, so a test that waits for it
    // must still look at the rows or the notice to learn how the fetch ended.
    bool loaded() { return !panel().isLoading(); }
    // A hidden notice counts as empty, whatever text it still holds.
    std::string notice() {
        const std::string p = "Canvas/TransactionPanel/Card/ListFrame/Notice";
        return app.shown(p) ? app.text(p) : "";
    }
    // A destroyed row can still be among the container's children, so those are left out;
    // otherwise the rows of the list before could be counted with the new ones.
    std::vector<engine::GameObject*> rowObjects() {
        std::vector<engine::GameObject*> out;
        for (const auto& row : panel().Container->children())
            if (!row->destroyed()) out.push_back(row.get());
        return out;
    }
    // Reads each row through whichever cell it carries. The fourth column is the date for payments
    // and withdrawals but the opponent for games. A row with none of the three cells is passed
    // over, so a test for stray rows has to count rowObjects() instead.
    Rows rows() {
        Rows out;
        for (engine::GameObject* row : rowObjects()) {
            if (auto* c = row->getComponent<wallet::PaymentCell>())
                out.push_back({c->OrderID->text, c->Price->text, c->Status->text, c->Date->text});
            else if (auto* r = row->getComponent<wallet::RedeemCell>())
                out.push_back({r->OrderID->text, r->Price->text, r->Status->text, r->Date->text});
            else if (auto* g = row->getComponent<wallet::GameCell>())
                out.push_back({g->GameID->text, g->Price->text, g->Status->text, g->Opponent->text});
        }
        return out;
    }
};

TEST_F(History, EachTabIsFetchedOnceWhileShownAndRedrawnFromItsKeptCopy) {
    server.answer("PAYMENT_HISTORY", ok(json::array({payment("TV01", "500", "1")})));
    server.answer("REDEEM_HISTORY", ok(json::array({withdrawal("200", "0")})));
    open();
    // The loading state is set by the opening itself, before any frame has run. This is what makes
    // waiting for loaded() right after open() meaningful.
    EXPECT_TRUE(panel().isLoading());
    ASSERT_TRUE(settle([&] { return loaded(); }));
    EXPECT_EQ(rows(), (Rows{{"Order TV01", "500", "Paid", "2026-12-01 10:00:00"}}));
    EXPECT_EQ(WalletServer::field(server.forms("PAYMENT_HISTORY").at(0), "user_id"), "42");

    tab("Withdrawals");
    ASSERT_TRUE(settle([&] { return loaded(); }));
    EXPECT_EQ(rows(), (Rows{{"To 9876543210", "200", "Pending", "2026-12-02 11:00:00"}}));
    tab("Payments");
    // Checked straight after the tap, without settling: a new fetch would have set the loading
    // state here.
    EXPECT_TRUE(loaded()) << "drawn from the kept copy at once";
    EXPECT_EQ(rows(), (Rows{{"Order TV01", "500", "Paid", "2026-12-01 10:00:00"}}));
    tab("Withdrawals");
    EXPECT_EQ(rows().size(), 1u);
    // A frame is run before counting, to give a request wrongly started by the switches above the
    // chance to go out.
    app.engine.frame(0);
    EXPECT_EQ(server.count("PAYMENT_HISTORY"), 1u);
    EXPECT_EQ(server.count("REDEEM_HISTORY"), 1u);

    // Closing and opening again starts from the payments, fetched afresh.
    app.tap("Canvas/TransactionPanel/Card/Close");
    open();
    // ButtonCounter is the index of the chosen tab: 0 for payments, 1 for withdrawals, 2 for
    // games.
    EXPECT_EQ(panel().ButtonCounter, 0);
    ASSERT_TRUE(settle([&] { return loaded(); }));
    EXPECT_EQ(server.count("PAYMENT_HISTORY"), 2u);
    tab("Withdrawals");
    // The withdrawals were kept from the first showing, so a second request proves that closing
    // dropped the kept copies of the other tabs too, not just that of the payments.
    ASSERT_TRUE(settleRequests("REDEEM_HISTORY", 2));
}

TEST_F(History, WhileLoadingTheTabsCannotBeSwitched) {
    server.answer("PAYMENT_HISTORY", {WalletServer::never()});
    open();
    ASSERT_TRUE(settleRequests("PAYMENT_HISTORY", 1));
    // Two ways in are tried: the tap is refused because the button cannot be used while loading,
    // and the direct call below is ignored by the panel itself. Either one getting through would
    // replace the fetch that is still under way.
    EXPECT_EQ(app.send({{"cmd", "tap"}, {"path", "Canvas/TransactionPanel/Card/Games"}})["ok"], false);
    panel().changeHistoryView(2);
    EXPECT_EQ(panel().ButtonCounter, 0);
    app.engine.frame(0);
    EXPECT_EQ(server.count("GAME_HISTORY"), 0u);
    EXPECT_TRUE(app.shown("Canvas/TransactionPanel/Card/ListFrame/Loading"));
    app.screenshot("history-loading.png"); // the tabs look disabled
}

TEST_F(History, RowsShowEachRecordAsTheTabReadsIt) {
    // The status "2" alone reads as Failed, as TV02 shows; the extra result field turns the same
    // status into Cancelled.
    json cancelled = payment("TV04", "20", "2");
    cancelled["result"] = "cancelled";
    server.answer("PAYMENT_HISTORY", ok(json::array({cancelled, payment("TV03", "50", "0"), payment("TV02", "100", "2"),
                                                     payment("TV01", "500", 1)})));
    server.answer("REDEEM_HISTORY", ok(json::array({withdrawal("300", "2"), withdrawal("100", "1")})));
    // The user is player 42. Room 9 names 42 as winner, so it is Won and shows the 90 won; room 8
    // names 7, so it is Lost and shows the fee of 50. Room 6 has the user alone, with the id as a
    // number instead of text, and still reads as "No opponent". Room 5 has neither winner nor
    // result and counts as Lost.
    server.answer(
        "GAME_HISTORY",
        ok(json::array({game("room 9", players("7", "Rook"), "42", "won"),
                        game("room 8", players("7", "Rook"), "7", "won"),
                        game("room 7", players("8", "Bishop"), "", "draw"),
                        game("room 6", json::array({{{"PLAYER", 42}, {"NAME", "Asha"}}}).dump(), "", "abandoned"),
                        game("room 5", players("9", "Knight"), "", "")})));
    open();
    ASSERT_TRUE(settle([&] { return loaded(); }));
    // The rows keep the order of the reply; nothing is sorted by id or date. TV01 was sent with
    // the number 1 as its status and reads as Paid, just as the text "1" does.
    EXPECT_EQ(rows(), (Rows{{"Order TV04", "20", "Cancelled", "2026-12-01 10:00:00"},
                            {"Order TV03", "50", "Pending", "2026-12-01 10:00:00"},
                            {"Order TV02", "100", "Failed", "2026-12-01 10:00:00"},
                            {"Order TV01", "500", "Paid", "2026-12-01 10:00:00"}}));
    tab("Withdrawals");
    ASSERT_TRUE(settle([&] { return loaded(); }));
    EXPECT_EQ(rows(), (Rows{{"To 9876543210", "300", "Failed", "2026-12-02 11:00:00"},
                            {"To 9876543210", "100", "Paid", "2026-12-02 11:00:00"}}));
    tab("Games");
    ASSERT_TRUE(settle([&] { return loaded(); }));
    EXPECT_EQ(rows(), (Rows{{"Table room 9", "90", "Won", "vs Rook"},
                            {"Table room 8", "50", "Lost", "vs Rook"},
                            {"Table room 7", "50", "Draw", "vs Bishop"},
                            {"Table room 6", "50", "Abandoned", "No opponent"},
                            {"Table room 5", "50", "Lost", "vs Knight"}}));
    EXPECT_EQ(notice(), "");
}

TEST_F(History, UnreadableRecordsAreLeftOutAndCountedTheOthersStillShow) {
    // Three of the five cannot be read: TV02 has no date or status, one entry is plain text, and
    // the status of TV00 is an object. TV01 stays, because its amount is a string, even if an odd
    // one, and is shown as it came: [1].
    server.answer("PAYMENT_HISTORY",
                  ok(json::array({payment("TV03", "50", "0"), json{{"request_id", "TV02"}, {"payed_amount", "100"}},
                                  "not a record", payment("TV01", json::array({1}).dump(), "1"),
                                  payment("TV00", "10", json::object())})));
    // The first three fail on their players: text that is not JSON, a player without an id, and an
    // id that is not a number. Only room 6 is left, lost to player 7.
    server.answer("GAME_HISTORY",
                  ok(json::array({game("room 9", "not json", "42", "won"),
                                  game("room 8", json::array({{{"NAME", "Rook"}}}).dump(), "7", "won"),
                                  game("room 7", json::array({{{"PLAYER", "x7"}, {"NAME", "Rook"}}}).dump(), "7", ""),
                                  game("room 6", players("7", "Rook"), "7", "won")})));
    open();
    ASSERT_TRUE(settle([&] { return loaded(); }));
    EXPECT_EQ(rows(), (Rows{{"Order TV03", "50", "Pending", "2026-12-01 10:00:00"},
                            {"Order TV01", "[1]", "Paid", "2026-12-01 10:00:00"}}));
    EXPECT_EQ(notice(), "3 records could not be read.");
    tab("Games");
    ASSERT_TRUE(settle([&] { return loaded(); }));
    EXPECT_EQ(rows(), (Rows{{"Table room 6", "50", "Lost", "vs Rook"}}));
    EXPECT_EQ(notice(), "3 records could not be read.");
    // rows() would pass over a row without a cell, so the objects themselves are counted: a record
    // that fails halfway must not leave its row behind.
    EXPECT_EQ(rowObjects().size(), 1u) << "no half-filled row stays";
}

TEST_F(History, AnEmptyOrMissingListSaysSoAndIsAskedForAgainOnTheNextOpening) {
    // Three ways of having no list: an empty one, a refusal, and data that is an object. Each ends
    // in the tab's own "yet" line rather than in an error.
    server.answer("PAYMENT_HISTORY", ok(json::array()));
    server.answer("REDEEM_HISTORY", R"({"status":"NOT_OK","message":"x"})");
    server.answer("GAME_HISTORY", R"({"status":"OK","data":{"not":"a list"}})");
    open();
    ASSERT_TRUE(settle([&] { return loaded(); }));
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(notice(), "No payments yet.");
    for (const auto& [name, text] :
         {std::pair{"Withdrawals", "No withdrawals yet."}, std::pair{"Games", "No games yet."}}) {
        tab(name);
        ASSERT_TRUE(settle([&] { return loaded(); }));
        EXPECT_EQ(notice(), text);
        EXPECT_TRUE(rows().empty());
    }
    // Going back to a tab draws from the kept copy only if that copy has rows. The payments came
    // back empty, so choosing them sends a second request.
    tab("Payments");
    ASSERT_TRUE(settleRequests("PAYMENT_HISTORY", 2)) << "an empty kept list is fetched again";
}

TEST_F(History, AFetchWithNoAnswerGivesUpAfterItsPatienceAndALateReplyIsDropped) {
    // The answers are used in turn: the first request gets none, the second gets TV01. The fetch
    // after the reopening is the third and is served TV01 as well, so the last answer goes on
    // being used.
    server.answer("PAYMENT_HISTORY", {WalletServer::never(), {200, ok(json::array({payment("TV01", "500", "1")}))}});
    server.answer("REDEEM_HISTORY", {WalletServer::never()});
    open();
    ASSERT_TRUE(settleRequests("PAYMENT_HISTORY", 1));
    // The tenth of a second takes the clock just past the limit. The request has to be out before
    // that, which is why the test waits for it first.
    app.engine.advance(wallet::TransactionHistory::kPatienceSeconds + 0.1);
    EXPECT_TRUE(loaded());
    EXPECT_EQ(notice(), "The server did not answer. Choose the tab to try again.");
    tab("Payments");
    ASSERT_TRUE(settle([&] { return loaded(); }));
    EXPECT_EQ(rows().size(), 1u);

    // A reply that comes after the panel was closed belongs to no tab of the new showing.
    tab("Withdrawals");
    ASSERT_TRUE(settleRequests("REDEEM_HISTORY", 1));
    app.tap("Canvas/TransactionPanel/Card/Close");
    open();
    ASSERT_TRUE(settle([&] { return loaded(); }));
    EXPECT_EQ(panel().ButtonCounter, 0);
    EXPECT_EQ(rows().size(), 1u);
    // The withdrawals fetch belonged to the showing that was closed. The new one is on the
    // payments with its single row, and nothing has been stored for the withdrawals.
    EXPECT_TRUE(panel().RedeemHisotry.empty());
}

TEST_F(History, ATransportFailureHidesTheIndicator) {
    server.answer("PAYMENT_HISTORY", {{500, "down"}});
    open();
    ASSERT_TRUE(settle([&] { return loaded(); }));
    // Read before the next wait: once the Offline scene replaces the lobby, the panel and its
    // notice are gone.
    EXPECT_EQ(notice(), "The history could not be loaded.");
    EXPECT_TRUE(settle([&] { return app.engine.activeSceneName() == "Offline"; }));
}

// A fetch that fails keeps the list that was there, says so over it, and marks the tab whose rows
// those are.
TEST_F(History, AFailedFetchKeepsTheListShownAndSaysTheFetchFailed) {
    server.answer("PAYMENT_HISTORY", ok(json::array({payment("TV01", "500", "1"), payment("TV02", "50", "0")})));
    server.answer("REDEEM_HISTORY", {WalletServer::never()});
    open();
    ASSERT_TRUE(settle([&] { return loaded(); }));
    const Rows payments = rows();
    // Two rows, so that the single withdrawal at the end of the test cannot be mistaken for this
    // list.
    ASSERT_EQ(payments.size(), 2u);

    tab("Withdrawals");
    ASSERT_TRUE(settleRequests("REDEEM_HISTORY", 1));
    // The old rows are cleared only when new ones arrive. If they were cleared at the tap, a fetch
    // that fails would leave nothing to fall back on.
    EXPECT_EQ(rows(), payments) << "the list stays while the fetch is under way";
    app.engine.advance(wallet::TransactionHistory::kPatienceSeconds + 0.1);
    EXPECT_TRUE(loaded());
    EXPECT_EQ(rows(), payments);
    const std::string problem = "Canvas/TransactionPanel/Card/ListFrame/Problem";
    ASSERT_TRUE(app.shown(problem));
    // The problem line is the usual sentence for an unanswered fetch with a second one added,
    // which tells the player that the rows below it are old.
    EXPECT_EQ(app.text(problem + "/Text"),
              "The server did not answer. Choose the tab to try again. The list shown is from before.");
    EXPECT_EQ(notice(), "") << "the rows are not covered by the empty list's line";
    // The tap had moved the choice to withdrawals; the failure moves it back to 0, so the blue tab
    // and the rows agree. Left at 1, the payments would stand under the withdrawals' name.
    EXPECT_EQ(panel().ButtonCounter, 0) << "the tab whose rows are shown";
    EXPECT_EQ(app.sprite("Canvas/TransactionPanel/Card/Payments"), "images/button-blue");
    EXPECT_EQ(app.sprite("Canvas/TransactionPanel/Card/Withdrawals"), "images/button-grey");
    app.screenshot("history-fetch-failed.png");

    // The next fetch that arrives replaces the list, and the problem goes.
    server.answer("REDEEM_HISTORY", ok(json::array({withdrawal("200", "0")})));
    tab("Withdrawals");
    // The row count is part of the condition because the two payments stay up until the reply
    // comes; one row can only be the new list.
    ASSERT_TRUE(settle([&] { return loaded() && rows().size() == 1; }));
    EXPECT_FALSE(app.shown(problem));
    EXPECT_EQ(panel().ButtonCounter, 1);
}

// WCAG's relative luminance and contrast ratio of two colours.
double luminance(double r, double g, double b) {
    // Takes a channel from 0 to 255, scales it to 0 to 1 and undoes the display's gamma. Black
    // gives 0 and white gives 1, and the three weights add up to 1, so the luminance stays between
    // 0 and 1 as well.
    const auto channel = [](double v) {
        v /= 255;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}
// The order of the two does not matter, since the lighter one always goes on top. White on black
// gives 1.05 / 0.05 = 21, and two equal colours give 1.
double contrast(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}
// The luminance of a tab's middle, where its caption sits: its picture's pixels under its tint.
double middleLuminance(const ui::Image& picture) {
    // Only the middle third in each direction is read, so borders and rounded corners do not
    // count: a height of 30 gives rows 10 to 19. The picture must be at least 2 pixels each way,
    // or no pixel is read and the division by n has no meaning. Transparency is not taken into
    // account.
    const auto& s = *picture.sprite;
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = s.height / 3; y < s.height * 2 / 3; ++y)
        for (int x = s.width / 3; x < s.width * 2 / 3; ++x) {
            // Four bytes to a pixel, rows one after another. The tint works as a factor: 255
            // leaves a channel as it is, and 0 removes it.
            const auto* p = &s.rgba[(static_cast<std::size_t>(y) * s.width + x) * 4];
            r += p[0] * picture.color.r / 255.0;
            g += p[1] * picture.color.g / 255.0;
            b += p[2] * picture.color.b / 255.0;
            ++n;
        }
    return luminance(r / n, g / n, b / n);
}

TEST_F(History, TheTabLabelsShareOneSizeThatFitsAndEveryTabReadsClearly) {
    server.answer("PAYMENT_HISTORY", ok(json::array()));
    open();
    ASSERT_TRUE(settle([&] { return loaded(); }));
    ASSERT_EQ(TTF_Init(), 0);
    // The size given here does not matter, because each caption sets its own before it is
    // measured.
    TTF_Font* font = TTF_OpenFont(resources::fontPath(true).c_str(), 24);
    ASSERT_NE(font, nullptr);
    // A set keeps equal sizes once, so a single entry at the end means that all three captions
    // agree.
    std::set<int> sizes;
    for (const char* name : {"Payments", "Withdrawals", "Games"}) {
        SCOPED_TRACE(name);
        const engine::GameObject& tab = app.object(std::string("Canvas/TransactionPanel/Card/") + name);
        const engine::GameObject& label = *tab.find("Text");
        const ui::Text& caption = *label.getComponent<ui::Text>();
        sizes.insert(caption.fontSize);
        // Drawn at its own size: it fits its box without shrinking.
        ASSERT_EQ(TTF_SetFontSize(font, caption.fontSize), 0);
        // Measured with the font library itself, apart from the panel's own drawing, so a caption
        // that is merely shrunk to fit its box would still fail.
        int width = 0, height = 0;
        ASSERT_EQ(TTF_SizeUTF8(font, caption.text.c_str(), &width, &height), 0);
        EXPECT_LE(width, label.size.x) << caption.text << " at " << caption.fontSize;
        // An unchosen tab's caption reads as large text needs: at least 3 to 1 (WCAG AA).
        if (tab.getComponent<ui::Image>()->spriteName() != "images/button-blue") {
            // The panel opens on the payments, whose tab is the blue one, so the contrast is
            // measured for Withdrawals and Games.
            const double text = luminance(caption.color.r, caption.color.g, caption.color.b);
            EXPECT_GE(contrast(text, middleLuminance(*tab.getComponent<ui::Image>())), 3.0);
        }
    }
    EXPECT_EQ(sizes.size(), 1u) << "one size for all three";
    TTF_CloseFont(font);
    TTF_Quit();
    app.screenshot("history-tabs.png");
}

TEST_F(History, ALongListScrollsByPagesAndShowsOnlyTheRowsInView) {
    json list = json::array();
    for (int i = 1; i <= 20; ++i) list.push_back(payment("TV" + std::to_string(i), std::to_string(i * 10), "1"));
    server.answer("PAYMENT_HISTORY", ok(list));
    open();
    ASSERT_TRUE(settle([&] { return loaded(); }));
    auto* scroll = panel().Container->getComponent<wallet::HistoryScroll>();
    // Laid out by hand, so that the rows have their places and their bodies are switched on or off
    // before the test looks at them.
    scroll->layout();
    // Gives the numbers, counted from 1, of the rows whose body is active. The scroll switches the
    // first child and not the row, so rowObjects() still returns all 20 and the index matches the
    // record.
    auto inView = [&] {
        std::vector<int> shown;
        const auto all = rowObjects();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i]->child(0)->activeInHierarchy()) shown.push_back(static_cast<int>(i) + 1);
        return shown;
    };
    const std::vector<int> first = inView();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front(), 1);
    // The page size follows from the heights of the panel and its rows, so it is measured and not
    // written down. If 6 rows fit, the range must read "1-6 of 20".
    const int perPage = static_cast<int>(first.size());
    EXPECT_LT(perPage, 20);
    EXPECT_EQ(app.text("Canvas/TransactionPanel/Card/Pager/Range"), "1-" + std::to_string(perPage) + " of 20");
    EXPECT_FALSE(scroll->up->interactable);
    app.tap("Canvas/TransactionPanel/Card/Pager/Down");
    app.screenshot("history-scrolled.png");
    // A step moves by a whole page: with 6 rows in view, row 7 comes first. This and the next
    // check need a full second page, so they hold as long as no more than 10 rows fit.
    EXPECT_EQ(inView().front(), perPage + 1);
    EXPECT_EQ(static_cast<int>(inView().size()), perPage);
    EXPECT_TRUE(scroll->up->interactable);
    while (scroll->down->interactable) app.tap("Canvas/TransactionPanel/Card/Pager/Down");
    // The loop above taps until Down can no longer be used, so this shows that the end of the list
    // is reached and that the button stops there.
    EXPECT_EQ(inView().back(), 20);
    app.tap("Canvas/TransactionPanel/Card/Pager/Up");
    EXPECT_LT(inView().back(), 20);
    // Rows out of view draw nothing: every shown body lies inside the list's box.
    const float half = panel().Container->size.y / 2;
    for (engine::GameObject* row : rowObjects())
        if (row->child(0)->activeInHierarchy()) {
            EXPECT_GE(row->position.y - row->size.y / 2, -half - 0.5f);
            EXPECT_LE(row->position.y + row->size.y / 2, half + 0.5f);
        }
}

} // namespace
} // namespace talvine::testing
