// The withdrawal panel: its checks in order, what it sends, the backend's answer and the refresh,
// and a request that is never answered.
#include "WalletFixture.h"
#include "wallet/RedeemPanel.h"

namespace talvine::testing {
namespace {

using Box = std::pair<std::string, std::string>;

// Each test starts with the withdrawal panel open over the lobby, for a user with 500 withdrawable
// and 30 deposited coins and a minimum of 100. The tests fill the two fields, tap the button and
// compare the message box, the hint, the forms the server received and the count of refreshes.
// Replies are awaited with frames that leave the clock alone, so the panel's time limit runs out
// only where a test advances the engine itself.
struct Withdrawal : WalletFixture {
    void SetUp() override {
        WalletFixture::SetUp();
        // The note has to be configured before `open`, because the panel takes its text when it is
        // shown.
        app.config().Message = {{"COIN_TO_RUPEE", "10 coins make 1 rupee."}};
        open();
    }
    void open() {
        if (!app.shown("Canvas/MenuPanel")) app.tap("Canvas/TopBar/Menu");
        app.tap("Canvas/MenuPanel/Card/Withdraw");
    }
    std::string path(const std::string& p) { return "Canvas/WithDrawPanel/Card/" + p; }
    // Looks the panel up on each call, because loading the lobby again replaces it and a kept
    // reference would dangle.
    wallet::RedeemPanel& panel() { return *app.object("Canvas/WithDrawPanel").getComponent<wallet::RedeemPanel>(); }
    // Sets the fields directly instead of typing, but their filters still apply: " 98 765 "
    // becomes "98765".
    void fill(const std::string& amount, const std::string& number) {
        panel().Amount->setText(amount);
        panel().Number->setText(number);
    }
    std::string hint() { return app.shown(path("Hint")) ? app.text(path("Hint")) : ""; }
};

TEST_F(Withdrawal, ShowingReadsTheBalancesAndTheNoteAndKeepsWhatWasTyped) {
    EXPECT_EQ(app.text(path("Balances/Winnings")), "Withdrawable coins: 500");
    EXPECT_EQ(app.text(path("Balances/Deposit")), "Deposited coins: 30");
    EXPECT_EQ(app.text(path("CoinNote")), "10 coins make 1 rupee.");
    EXPECT_EQ(panel().PaymentType, 1);
    // The option is changed so that the reopened panel can be seen to go back to 1, while the
    // typed amount and number stay.
    panel().SelectOption(3);
    app.type(path("Amount"), "150");
    app.type(path("Number"), "9876543210");
    app.tap(path("Close"));
    // The balance changes while the panel is closed, so the new text shows that it is read again
    // on each opening.
    app.user().Coin = 90;
    open();
    EXPECT_EQ(panel().PaymentType, 1);
    EXPECT_EQ(app.text(path("Balances/Winnings")), "Withdrawable coins: 90");
    EXPECT_EQ(panel().Amount->text(), "150");
    EXPECT_EQ(panel().Number->text(), "9876543210");
}

TEST_F(Withdrawal, TheChecksRunInOrderAndTheFirstThatFailsStopsIt) {
    const std::string notEnough = "You do not have enough coins to withdraw.";
    const std::string minimum = "The least you can withdraw is 100 coins.";
    struct Case {
        int coin;
        int deposit;
        const char* amount;
        const char* number;
        Box box;
        std::string hint;
    };
    // The balance is checked before the minimum: 60 of 50 coins reports too few coins although 60
    // is also below 100. An amount too long for an integer counts as more than the balance and not
    // as unreadable. -5 passes the balance check and fails the minimum.
    const Case cases[] = {
        {50, 30, "60", "9876543210", {"Error", notEnough}, ""},
        {0, 100000, "150", "9876543210", {"Error", notEnough}, ""}, // deposited coins never count
        {50, 30, "99999999999999999999999", "", {"Error", notEnough}, ""},
        {500, 30, "99", "9876543210", {"Error", minimum}, ""},
        {500, 30, "-5", "9876543210", {"Error", minimum}, ""},
        {50, 30, "60", "", {"Error", notEnough}, ""}, // the balance comes before the number
        {500, 30, "100", "", {}, "Enter the mobile number of your wallet."},
        {500, 30, "-", "9876543210", {}, "Enter the amount as a whole number of coins."},
        {500, 30, "ten", "9876543210", {}, "Enter the amount as a whole number of coins."}, // the field keeps ""
        {500, 30, "", "9876543210", {}, "Enter the amount as a whole number of coins."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.amount) + " of " + std::to_string(c.coin));
        // The box of the previous case has to go, or a case that expects none would read the old
        // one.
        closeBox();
        app.user().Coin = c.coin;
        app.user().DepositCoin = c.deposit;
        fill(c.amount, c.number);
        app.tap(path("WithdrawButton"));
        EXPECT_EQ(box(), c.box);
        EXPECT_EQ(hint(), c.hint);
        EXPECT_TRUE(app.shown("Canvas/WithDrawPanel"));
    }
    // One more frame gives a request sent by mistake the chance to go out before the count is
    // read.
    app.engine.frame(0);
    EXPECT_EQ(server.count("ACCOUNT"), 0u);
    EXPECT_EQ(app.refreshes, 1) << "only the lobby's own";
}

TEST_F(Withdrawal, TheBackendsAnswerGoesToTheMessageBoxAndTheUserRecordIsRefreshedEitherWay) {
    // An amount equal to the minimum, then one equal to the balance, pass the checks.
    server.answer("ACCOUNT",
                  {{200, R"({"status":"NOT_OK","message":"Enter the 10-digit mobile number of your wallet."})"},
                   {200, R"({"status":"NOT_OK"})"},
                   {200, R"({"status":"OK","message":"Your withdrawal request has been received."})"}});
    fill("100", " 98 765 "); // the field keeps the digits
    app.tap(path("WithdrawButton"));
    // Read straight after the tap, before any frame can bring the reply, so this is the state
    // while the request is under way.
    EXPECT_FALSE(panel().withdrawButton->interactable) << "one request at a time";
    EXPECT_TRUE(app.shown(path("Loading")));
    ASSERT_TRUE(settle([&] { return !box().first.empty(); }));
    EXPECT_EQ(box(), (Box{"Error", "Enter the 10-digit mobile number of your wallet."}));
    EXPECT_TRUE(app.shown("Canvas/WithDrawPanel"));
    EXPECT_EQ(panel().Number->text(), "98765");
    EXPECT_TRUE(panel().withdrawButton->interactable);
    EXPECT_FALSE(app.shown(path("Loading")));
    // The lobby made the first refresh and each answer adds one, refused or accepted, so the count
    // runs 2, 3, 4 through this test.
    EXPECT_EQ(app.refreshes, 2);
    // Only the first five fields are compared, in order; the envelope fields follow them.
    const auto form = server.forms("ACCOUNT").at(0);
    EXPECT_EQ(
        protocol::FormFields(form.begin(), form.begin() + 5),
        (protocol::FormFields{
            {"TAG", "ACCOUNT"}, {"transfer_type", "1"}, {"user_id", "42"}, {"mobile", "98765"}, {"amount", "100"}}))
        << "the number and amount as typed, before the envelope";

    // Without this the next wait would end at once on the box that is still showing.
    closeBox();
    app.tap(path("WithdrawButton"));
    ASSERT_TRUE(settle([&] { return !box().first.empty(); }));
    // This reply carries no message, so the panel shows a text of its own.
    EXPECT_EQ(box(), (Box{"Error", "The withdrawal was not accepted. Please try again later."}));
    EXPECT_EQ(app.refreshes, 3);

    closeBox();
    // 500 is the whole balance, so an amount equal to it must pass; only a larger one is refused.
    fill("500", "9876543210");
    app.tap(path("WithdrawButton"));
    ASSERT_TRUE(settle([&] { return !box().first.empty(); }));
    EXPECT_EQ(box(), (Box{"Success", "Your withdrawal request has been received."}));
    EXPECT_FALSE(app.shown("Canvas/WithDrawPanel"));
    EXPECT_EQ(app.refreshes, 4);
    EXPECT_EQ(server.count("ACCOUNT"), 3u);
}

TEST_F(Withdrawal, ARequestWithNoAnswerHoldsTheButtonUntilItsPatienceEnds) {
    server.answer("ACCOUNT", {WalletServer::never()});
    fill("200", "9876543210");
    app.tap(path("WithdrawButton"));
    ASSERT_TRUE(settleRequests("ACCOUNT", 1));
    // One second before the limit the button must still be held.
    app.engine.advance(wallet::RedeemPanel::kPatienceSeconds - 1);
    EXPECT_FALSE(panel().withdrawButton->interactable);
    // Calls the method directly because the disabled button would not let a tap through; the guard
    // has to be in `sendRequest` as well.
    panel().sendRequest(); // a second press while waiting sends nothing
    // Closing and reopening keeps it held: the first request may still go through.
    app.tap(path("Close"));
    open();
    EXPECT_FALSE(panel().withdrawButton->interactable);
    EXPECT_TRUE(app.shown(path("Loading")));
    // A full wait and a little more, which is enough whether the time counts from the request or
    // from the reopening.
    app.engine.advance(wallet::RedeemPanel::kPatienceSeconds + 0.1);
    EXPECT_TRUE(panel().withdrawButton->interactable);
    EXPECT_FALSE(app.shown(path("Loading")));
    EXPECT_EQ(box(),
              (Box{"Error", "The server did not answer. Check your withdrawals in the history before you try again."}));
    // Running out of time refreshes the user record too, since the request may have been carried
    // out: the lobby's 1 + 1 = 2.
    EXPECT_EQ(app.refreshes, 2);
    app.engine.frame(0);
    EXPECT_EQ(server.count("ACCOUNT"), 1u);
}

TEST_F(Withdrawal, AWithdrawalSentAgainKeepsItsKeyUntilItIsAccepted) {
    // A broken link (and the offline screen), no answer, a refusal, then the acceptance: one withdrawal
    // sent four times, one key.
    server.answer("ACCOUNT", {{502, "bad gateway"},
                              WalletServer::never(),
                              {200, R"({"status":"NOT_OK","message":"The service is busy. Please try again."})"},
                              {200, R"({"status":"OK","message":"Your withdrawal request has been received."})"}});
    // Sends one withdrawal and returns once the server has received `nth` requests in total. That
    // says nothing about the reply, so the caller waits for the outcome itself.
    auto send = [&](std::size_t nth, const std::string& amount) {
        closeBox();
        if (!app.shown("Canvas/WithDrawPanel")) open();
        fill(amount, "9876543210");
        app.tap(path("WithdrawButton"));
        return settleRequests("ACCOUNT", nth);
    };
    ASSERT_TRUE(send(1, "200"));
    // The failed request leads to the offline scene, so the lobby has to be loaded again before
    // the next attempt.
    ASSERT_TRUE(settle([&] { return app.engine.activeSceneName() == "Offline"; }));
    // Back from the offline screen (the test sets the user again, as the refresh would).
    app.user().ID = 42;
    app.user().Coin = 500;
    app.engine.loadSceneNow("Lobby");
    app.engine.frame(0);
    ASSERT_TRUE(send(2, "200"));
    // The second request gets no answer, and the button is held until the time limit has passed.
    app.engine.advance(wallet::RedeemPanel::kPatienceSeconds + 0.1);
    ASSERT_TRUE(send(3, "200"));
    ASSERT_TRUE(settle([&] { return box().first == "Error"; }));
    ASSERT_TRUE(send(4, "200"));
    ASSERT_TRUE(settle([&] { return box().first == "Success"; }));
    auto key = [&](std::size_t i) { return WalletServer::field(server.forms("ACCOUNT").at(i), "request_key"); };
    EXPECT_EQ(key(0).size(), 32u);
    // The lobby and its panel were rebuilt after the first attempt, so the key has to outlive the
    // panel. A new key on a retry would make it look like a second withdrawal.
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(key(i), key(0)) << i;
    // Once accepted, the same values are a new withdrawal; other values are another one too.
    ASSERT_TRUE(send(5, "200"));
    // The acceptance has to arrive before the next request, because the button is held until then.
    ASSERT_TRUE(settle([&] { return box().first == "Success"; }));
    ASSERT_TRUE(send(6, "300"));
    // Requests count from 1 and forms from 0: `key(4)` belongs to the fifth request, the first one
    // after the acceptance.
    EXPECT_NE(key(4), key(0));
    EXPECT_NE(key(5), key(4));
}

TEST_F(Withdrawal, ATransportFailureFreesTheButtonAndLeavesTheRestToTheChannel) {
    server.answer("ACCOUNT", {{502, "bad gateway"}});
    fill("200", "9876543210");
    app.tap(path("WithdrawButton"));
    // The clock does not move here, so it is the failure that frees the button and not the time
    // limit. This is read before waiting for the offline scene, as the panel belongs to the lobby.
    ASSERT_TRUE(settle([&] { return panel().withdrawButton->interactable; }));
    EXPECT_TRUE(box().first.empty());
    // Unlike an answer or a timeout, a transport failure adds no refresh and shows no box; only
    // the lobby's own refresh is counted.
    EXPECT_EQ(app.refreshes, 1);
    EXPECT_TRUE(settle([&] { return app.engine.activeSceneName() == "Offline"; }));
}

} // namespace
} // namespace talvine::testing
