// End to end: the wallet screens of the real app (in automation mode, in-process) against the real
// talvine-backend, with the payment page the app opens completed in headless Chromium and the
// operator's withdrawal commands run as the operator would.
#include <sstream>

#include "AppHarness.h"
#include "BackendProcess.h"
#include "HeadlessChromium.h"
#include "platform/browser/Browser.h"
#include "protocol/InternalApi.h"
#include "wallet/TransactionHistory.h"

namespace talvine::testing {
namespace {

using nlohmann::json;
using Box = std::pair<std::string, std::string>;

// Each test starts its own backend, app and headless browser, with two registered accounts and the
// first one logged in through its stored token. The helpers tap and read the app by scene path,
// while stake matches go straight to the backend's internal API. Links the app opens are recorded
// in `app->opened` and loaded in Chromium, so a test can follow an order from the app to its page.
// Balance changes made outside the app are awaited through `comeBack`, and the history is read
// only after its load has ended.
struct WalletEndToEnd : ::testing::Test {
    std::unique_ptr<test::BackendProcess> backend;
    std::unique_ptr<AppHarness> app;
    std::unique_ptr<test::HeadlessChromium> chromium;
    test::BackendProcess::Account player;
    test::BackendProcess::Account rival;

    void SetUp() override {
        // Skipping here leaves all three pointers empty; TearDown still runs, and resetting an
        // empty pointer does nothing.
        if (test::HeadlessChromium::browserPath().empty() || test::HeadlessChromium::driverPath().empty())
            GTEST_SKIP() << "chromium or chromedriver is not installed";
        // Payments through the local page, which the service allows on loopback once it is chosen.
        backend = std::make_unique<test::BackendProcess>(json{{"payment", {{"provider", "local"}}}});
        player = backend->registerUser("9811100001", "pass word", "Asha Rao");
        rival = backend->registerUser("9811100002", "pass word", "Rook");
        app = std::make_unique<AppHarness>("http://127.0.0.1:" + std::to_string(backend->port()) + "/public/V0.5/",
                                           test::kApiKey, backend->dir() / "app");
        chromium = std::make_unique<test::HeadlessChromium>();
        ASSERT_TRUE(chromium->ready()) << "chromedriver could not start a headless Chromium";
        // The system's browser, as the test sees it: every link the app opens goes to Chromium.
        app->engine.services().provide(std::make_shared<browser::Browser>([this](const std::string& url) {
            // The link is recorded before Chromium loads it, so tests can wait for the number of
            // opened links and then take the order id out of the address.
            app->opened.push_back(url);
            chromium->open(url);
        }));
        // The token has to be stored before the launch: it is what brings the app to the lobby as
        // this player without a login step.
        app->prefs().setString("TOKEN", player.token);
        app->launch();
        ASSERT_TRUE(app->reachScene("Lobby"));
        // The lobby scene being up does not prove that the user record is there, so the player's
        // id is awaited as well.
        ASSERT_TRUE(app->settle([&] { return app->gm().match().CurrentUser->ID == player.id; }));
    }
    // The app goes first because its browser callback uses `chromium`; the backend goes last
    // because the other two are its clients.
    void TearDown() override {
        app.reset();
        chromium.reset();
        backend.reset();
    }

    // Follows `CurrentUser` anew on each call, so a condition polled by `settle` sees the values
    // of the latest refresh.
    const core::UserController& user() { return *app->gm().match().CurrentUser; }
    // The player comes back to the app: the lobby asks for the user record again.
    bool comeBack(const std::function<bool()>& until) {
        app->send({{"cmd", "focus"}, {"focused", false}});
        app->send({{"cmd", "focus"}, {"focused", true}});
        // The refresh is answered later, so the caller names the change it expects and gets false
        // if that never comes.
        return app->settle(until);
    }
    // Any visible box counts as an answer. One left open from an earlier step would end the wait
    // at once, so close it before sending the next request.
    bool answered() {
        return app->settle([&] { return !app->messageBox().first.empty(); });
    }
    void closeBox() { lobby::MessagePanel::getInstance()->hidePanel(); }
    void openMenuEntry(const std::string& entry) {
        // The menu stays up beneath a panel opened from it, so the Menu button is tapped only when
        // the menu is not showing.
        if (!app->shown("Canvas/MenuPanel")) app->tap("Canvas/TopBar/Menu");
        app->tap("Canvas/MenuPanel/Card/" + entry);
    }
    // Plays a whole stake match by starting and finishing it on the backend, without the app
    // taking part. A failed ASSERT in here ends only this helper, not the test that called it.
    void game(const std::string& id, int stake, const std::string& result, std::int64_t winner) {
        auto s = backend->internal(
            std::string(protocol::internal::op::GameStart),
            {{"game_id", id}, {"room_id", "room " + id}, {"stake", stake}, {"players", {player.id, rival.id}}});
        ASSERT_EQ(s["status"], "OK") << s.dump();
        json finish = {{"game_id", id}, {"result", result}};
        // A winner of 0 means a draw, and the field is then left out of the request.
        if (winner) finish["winner"] = winner;
        auto f = backend->internal(std::string(protocol::internal::op::GameFinish), finish);
        ASSERT_EQ(f["status"], "OK") << f.dump();
    }
    // Opens the history on a tab once its fetch is drawn.
    void historyTab(const std::string& tab) {
        if (!app->shown("Canvas/TransactionPanel")) openMenuEntry("Transactions");
        auto& panel = *app->object("Canvas/TransactionPanel").getComponent<wallet::TransactionHistory>();
        // There are two waits: whatever opening the panel loads must end before the tab is tapped,
        // and the tab's own load must end before its rows are read.
        ASSERT_TRUE(app->settle([&] { return !panel.isLoading(); }));
        app->tap("Canvas/TransactionPanel/Card/" + tab);
        ASSERT_TRUE(app->settle([&] { return !panel.isLoading(); }));
        app->engine.advance(0.1); // the list lays out its rows
    }
    // Returns one field of every row from top to bottom. Destroyed rows that are still among the
    // children are passed over, and so are rows without that field, so two columns line up only if
    // each row has both.
    std::vector<std::string> column(const std::string& name) {
        std::vector<std::string> out;
        for (const auto& row : app->object("Canvas/TransactionPanel/Card/ListFrame/Container").children())
            if (!row->destroyed())
                if (auto* t = row->find("Body/" + name)) out.push_back(t->getComponent<ui::Text>()->text);
        return out;
    }
    std::string notice() {
        const std::string p = "Canvas/TransactionPanel/Card/ListFrame/Notice";
        return app->shown(p) ? app->text(p) : "";
    }
};

TEST_F(WalletEndToEnd, ADepositPaidOnThePageInChromiumReachesTheLobbyAndTheAddCashPanel) {
    app->tap("Canvas/TopBar/Balance/AddCash");
    EXPECT_EQ(app->text("Canvas/AddCashPanel/Card/Deposit/Line"), "Deposited coins: 0");
    EXPECT_NE(app->text("Canvas/AddCashPanel/Card/Deposit/Description"), "") << "the server's text";
    app->tap("Canvas/AddCashPanel/Card/Amounts/500");
    ASSERT_TRUE(app->settle([&] { return app->opened.size() == 1; }));
    const std::string prefix =
        "http://127.0.0.1:" + std::to_string(backend->port()) + "/public/V0.5/app_payment.php?order_id=";
    // `rfind` with position 0 can match only at the very start, so this checks the prefix; what
    // follows it is the order id.
    ASSERT_EQ(app->opened[0].rfind(prefix, 0), 0u) << app->opened[0];
    const std::string orderId = app->opened[0].substr(prefix.size());

    // The page Chromium shows is that order, waiting to be paid.
    EXPECT_EQ(chromium->text("#order-id"), orderId);
    EXPECT_EQ(chromium->text("#coins"), "500");
    EXPECT_EQ(chromium->text("#player"), "Asha Rao");
    chromium->screenshot(std::filesystem::path(TALVINE_BIN_DIR) / ".." / "screenshots" / "payment-page.png");
    chromium->click("#pay");
    EXPECT_NE(chromium->waitForText("#status", "Payment complete").find("Payment complete"), std::string::npos);
    EXPECT_EQ(app->text("Canvas/AddCashPanel/Card/Deposit/Line"), "Deposited coins: 0")
        << "nothing until the app is back";

    // Paying on the page does not change the open app; the coins show once the app regains focus
    // and fetches the user record.
    ASSERT_TRUE(comeBack([&] { return user().DepositCoin == 500; }));
    EXPECT_EQ(app->text("Canvas/AddCashPanel/Card/Deposit/Line"), "Deposited coins: 500");
    // A deposit raises the deposited coins only. The top bar counts both kinds, here 500 deposited
    // + 0 withdrawable = 500.
    EXPECT_EQ(app->text("Canvas/AddCashPanel/Card/Winnings/Line"), "Withdrawable coins: 0");
    EXPECT_EQ(app->text("Canvas/TopBar/Balance/Coins"), "500");
    app->screenshot("add-cash-panel.png");

    // A second order cancelled on its page, a third left open: neither adds a coin.
    app->tap("Canvas/AddCashPanel/Card/Amounts/50");
    ASSERT_TRUE(app->settle([&] { return app->opened.size() == 2; }));
    // Chromium shows the link opened last, so this cancels the order for 50 and not the paid one.
    chromium->click("#cancel");
    EXPECT_NE(chromium->waitForText("#status", "cancelled").find("cancelled"), std::string::npos);
    app->tap("Canvas/AddCashPanel/Card/Amounts/100");
    ASSERT_TRUE(app->settle([&] { return app->opened.size() == 3; }));
    app->tap("Canvas/AddCashPanel/Card/Close");
    historyTab("Payments");
    // The newest order comes first: 100 left open, 50 cancelled, 500 paid. The last row is
    // therefore the first order, whose id was read from its link.
    EXPECT_EQ(column("Status"), (std::vector<std::string>{"Pending", "Cancelled", "Paid"}));
    EXPECT_EQ(column("Price"), (std::vector<std::string>{"100", "50", "500"}));
    EXPECT_EQ(column("OrderID").back(), "Order " + orderId);
    app->screenshot("history-payments.png");
    // The backend's own record agrees: 500, not 650, so the open and the cancelled order added
    // nothing.
    EXPECT_EQ(backend->userInfo(player)["deposit_coin"], 500);
}

TEST_F(WalletEndToEnd, WithdrawalsAreRefusedForEachCheckAcceptedAndSettledByTheOperator) {
    backend->deposit(player, 500);
    backend->deposit(rival, 500);
    game("G-1", 500, "win", player.id); // a pot of 1000 less 10 %: 900 withdrawable
    ASSERT_TRUE(comeBack([&] { return user().Coin == 900; }));
    // The stake of 500 used up the whole deposit, and the prize went to `Coin`, the withdrawable
    // balance.
    EXPECT_EQ(user().DepositCoin, 0);

    historyTab("Withdrawals");
    EXPECT_EQ(notice(), "No withdrawals yet.");
    app->screenshot("history-empty.png");
    app->tap("Canvas/TransactionPanel/Card/Close");

    openMenuEntry("Withdraw");
    const std::string card = "Canvas/WithDrawPanel/Card/";
    EXPECT_EQ(app->text(card + "Balances/Winnings"), "Withdrawable coins: 900");
    EXPECT_NE(app->text(card + "CoinNote"), "");
    // One refused attempt: what is typed, then the message box and the hint inside the panel that
    // it must lead to. Each row expects one of the two and leaves the other empty.
    struct Refusal {
        const char* amount;
        const char* number;
        Box box;
        const char* hint;
    };
    // The limits are tested one coin outside: 901 against a balance of 900, and 99 against the
    // minimum of 100. The last row has a valid amount but no number.
    const Refusal refusals[] = {
        {"a lot", "9876543210", {}, "Enter the amount as a whole number of coins."},
        {"901", "9876543210", {"Error", "You do not have enough coins to withdraw."}, ""},
        {"99", "9876543210", {"Error", "The least you can withdraw is 100 coins."}, ""},
        {"150", "", {}, "Enter the mobile number of your wallet."},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.amount);
        app->type(card + "Amount", r.amount);
        app->type(card + "Number", r.number);
        app->tap(card + "WithdrawButton");
        // The box is read right after the tap, without waiting, because these refusals come from
        // the app itself and not from the backend.
        EXPECT_EQ(app->messageBox(), r.box);
        EXPECT_EQ(app->shown(card + "Hint") ? app->text(card + "Hint") : "", r.hint);
        if (!r.box.first.empty()) closeBox();
        if (std::string(r.number).empty()) app->screenshot("withdraw-hint.png");
    }
    // The backend's own check: a wallet number of 10 digits.
    app->type(card + "Number", "98765");
    // The amount is still the 150 of the last row above, so only the short number is left to be
    // refused.
    app->tap(card + "WithdrawButton");
    ASSERT_TRUE(answered());
    EXPECT_EQ(app->messageBox(), (Box{"Error", "Enter the 10-digit mobile number of your wallet."}));
    // A refusal leaves the panel open for a correction, whereas an accepted request closes it, as
    // the loop below expects.
    EXPECT_TRUE(app->shown("Canvas/WithDrawPanel"));
    app->screenshot("withdraw-refused.png");
    closeBox();

    for (const char* amount : {"150", "200"}) {
        app->type(card + "Amount", amount);
        app->type(card + "Number", "9876543210");
        app->tap(card + "WithdrawButton");
        ASSERT_TRUE(answered());
        EXPECT_EQ(app->messageBox().first, "Success") << app->messageBox().second;
        EXPECT_FALSE(app->shown("Canvas/WithDrawPanel"));
        closeBox();
        // The accepted request closed the panel, so it is opened again for the second amount only.
        if (std::string(amount) == "150") openMenuEntry("Withdraw");
    }
    // Both amounts are taken off when they are requested, before the operator acts: 900 - 150 -
    // 200 = 550.
    ASSERT_TRUE(app->settle([&] { return user().Coin == 550; })) << "the refresh after the answer";

    // The operator sends the first and cannot send the second: its coins go back.
    std::string listed;
    ASSERT_EQ(backend->command({"withdrawal", "--data", backend->dataDir().string(), "list", "pending"}, &listed), 0);
    // Maps each amount to its withdrawal id. This works because the two amounts differ; equal ones
    // would overwrite each other.
    std::map<std::int64_t, std::int64_t> idOfAmount;
    std::istringstream lines(listed);
    // With exceptions turned off, a line that is not JSON parses to a discarded value, which is no
    // object and is skipped.
    for (std::string line; std::getline(lines, line);)
        if (auto w = json::parse(line, nullptr, false); w.is_object()) idOfAmount[w["amount"]] = w["id"];
    // The count must be checked first, since `idOfAmount[150]` would insert an id of 0 if that
    // amount were absent.
    ASSERT_EQ(idOfAmount.size(), 2u) << listed;
    const std::string data = backend->dataDir().string();
    EXPECT_EQ(backend->command({"withdrawal", "--data", data, "paid", std::to_string(idOfAmount[150])}), 0);
    EXPECT_EQ(backend->command({"withdrawal", "--data", data, "failed", std::to_string(idOfAmount[200])}), 0);

    // The failed 200 comes back and the paid 150 stays off: 550 + 200 = 750.
    ASSERT_TRUE(comeBack([&] { return user().Coin == 750; }));
    EXPECT_EQ(app->text("Canvas/TopBar/Balance/Coins"), "750");
    app->tap("Canvas/MenuPanel/Card/Close");
    app->tap("Canvas/TopBar/Balance/AddCash");
    EXPECT_EQ(app->text("Canvas/AddCashPanel/Card/Winnings/Line"), "Withdrawable coins: 750");
    app->tap("Canvas/AddCashPanel/Card/Close");
    historyTab("Withdrawals");
    // The newest request is on top, so the failed 200 stands above the paid 150. On this tab the
    // `OrderID` field shows the wallet number.
    EXPECT_EQ(column("Price"), (std::vector<std::string>{"200", "150"}));
    EXPECT_EQ(column("Status"), (std::vector<std::string>{"Failed", "Paid"}));
    EXPECT_EQ(column("OrderID"), (std::vector<std::string>{"To 9876543210", "To 9876543210"}));
    app->screenshot("history-withdrawals.png");
}

TEST_F(WalletEndToEnd, StakeMatchesPlayedThroughTheArenasApiShowInTheGameHistory) {
    backend->deposit(player, 500);
    backend->deposit(rival, 500);
    game("G-1", 100, "win", player.id);
    game("G-2", 50, "win", rival.id);
    // A draw has no winner, hence the 0, and each player gets the stake back.
    game("G-3", 10, "draw", 0);
    historyTab("Games");
    EXPECT_EQ(column("GameID"), (std::vector<std::string>{"Table room G-3", "Table room G-2", "Table room G-1"}));
    EXPECT_EQ(column("Status"), (std::vector<std::string>{"Draw", "Lost", "Won"}));
    // A won game shows the payout and the others their stake: two stakes of 100 make 200, less 10
    // % is 180.
    EXPECT_EQ(column("Price"), (std::vector<std::string>{"10", "50", "180"}));
    EXPECT_EQ(column("Opponent"), (std::vector<std::string>{"vs Rook", "vs Rook", "vs Rook"}));
    app->screenshot("history-games.png");
    // Stakes come from the deposited coins first; the win is withdrawable, the draw's stake came back.
    ASSERT_TRUE(comeBack([&] { return user().Coin == 180; }));
    // The deposit paid 100 and 50, and the 10 of the draw was returned: 500 - 100 - 50 = 350.
    EXPECT_EQ(user().DepositCoin, 350);
}

} // namespace
} // namespace talvine::testing
