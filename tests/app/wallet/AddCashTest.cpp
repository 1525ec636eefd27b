// The add-cash panel: balances and server texts, deposits that open the order's payment page, and
// every other reply.
#include "HeadlessChromium.h"
#include "WalletFixture.h"
#include "platform/browser/Browser.h"
#include "protocol/FormCodec.h"
#include "wallet/PaymentLink.h"

namespace talvine::testing {
namespace {

// Each test starts with the add-cash panel open over the lobby. The server texts are set before
// the tap, because the panel fills its lines when it is shown.
struct AddCash : WalletFixture {
    void SetUp() override {
        WalletFixture::SetUp();
        app.config().Message = {{"WITHDRAW_COIN", "Coins you won, ready to withdraw."},
                                {"DEPOSIT_COIN", "Coins you added, for playing."}};
        app.tap("Canvas/TopBar/Balance/AddCash");
    }
    void deposit(const std::string& amount) { app.tap("Canvas/AddCashPanel/Card/Amounts/" + amount); }
    std::string line(const std::string& path) { return app.text("Canvas/AddCashPanel/Card/" + path); }
};

TEST_F(AddCash, ShowsBothBalancesAndTheServerTextsAndFollowsEachRefreshWhileShown) {
    ASSERT_TRUE(app.shown("Canvas/AddCashPanel"));
    EXPECT_EQ(line("Winnings/Line"), "Withdrawable coins: 500");
    EXPECT_EQ(line("Deposit/Line"), "Deposited coins: 30");
    EXPECT_EQ(line("Winnings/Description"), "Coins you won, ready to withdraw.");
    EXPECT_EQ(line("Deposit/Description"), "Coins you added, for playing.");

    // A refresh reply (the lobby asks for one when the app comes back to the front) updates it at once.
    app.user().Coin = 120;
    // The new values go in before the event is raised, since the panel's handler reads them while
    // refreshDone() runs. No frame is needed before the checks.
    app.user().DepositCoin = 1030;
    app.config().Message = nlohmann::json(); // no server texts: empty explanations
    core::BoardDelegate::refreshDone("Move To Lobby", true);
    EXPECT_EQ(line("Winnings/Line"), "Withdrawable coins: 120");
    EXPECT_EQ(line("Deposit/Line"), "Deposited coins: 1030");
    EXPECT_EQ(line("Winnings/Description"), "");
    // The top bar shows both balances together: 120 won and 1030 deposited make 1150.
    EXPECT_EQ(app.text("Canvas/TopBar/Balance/Coins"), "1150");

    // Hidden, it no longer listens; shown again, it reads the balances afresh.
    app.tap("Canvas/AddCashPanel/Card/Close");
    // A panel that stayed subscribed after closing would make this 2, and one more with each
    // further showing.
    EXPECT_EQ(core::BoardDelegate::onUserVerificationDone.count(), 1u) << "only the lobby's handler";
    // No refresh is raised after this change, so the 7 below can come only from the panel reading
    // the balance as it opens.
    app.user().Coin = 7;
    app.tap("Canvas/TopBar/Balance/AddCash");
    EXPECT_EQ(line("Winnings/Line"), "Withdrawable coins: 7");
}

TEST_F(AddCash, ADepositAsksForAnOrderOfThatAmountAndOpensItsPaymentPage) {
    server.answer("MAKE_PAYMENT_REQUEST", R"({"status":"OK","message":"","data":{"order_id":"A17","coin":200}})");
    deposit("200");
    ASSERT_TRUE(settle([&] { return !app.opened.empty(); }));
    EXPECT_EQ(app.opened, std::vector<std::string>{server.pageBase() + "A17"});
    const auto form = server.forms("MAKE_PAYMENT_REQUEST").at(0);
    // The fields are checked by position as well as by name: user_id is second and coin third, so
    // a change of order in the form fails here.
    EXPECT_EQ(form.at(1), (std::pair<std::string, std::string>{"user_id", "42"}));
    EXPECT_EQ(form.at(2), (std::pair<std::string, std::string>{"coin", "200"}));
    EXPECT_TRUE(box().first.empty());
    EXPECT_TRUE(app.shown("Canvas/AddCashPanel")) << "nothing changes on the panel";

    // Each tap is its own order.
    server.answer("MAKE_PAYMENT_REQUEST", R"({"status":"OK","data":{"order_id":"B18"}})");
    deposit("2000");
    ASSERT_TRUE(settle([&] { return app.opened.size() == 2; }));
    EXPECT_EQ(app.opened[1], server.pageBase() + "B18");
    EXPECT_EQ(WalletServer::field(server.forms("MAKE_PAYMENT_REQUEST").at(1), "coin"), "2000");
    // The request_key tells one order from another: 32 characters, and a fresh one once the order
    // before it has been given.
    auto key = [&](std::size_t i) {
        return WalletServer::field(server.forms("MAKE_PAYMENT_REQUEST").at(i), "request_key");
    };
    EXPECT_EQ(key(0).size(), 32u);
    EXPECT_NE(key(1), key(0));
}

TEST_F(AddCash, APressAgainBeforeTheOrderIsGivenAsksForTheSameOrder) {
    server.answer("MAKE_PAYMENT_REQUEST", {WalletServer::never()});
    deposit("200");
    // The first request must have arrived before the answer is changed. Otherwise it could be
    // given C19 itself, and the second press would no longer repeat an open order.
    ASSERT_TRUE(settleRequests("MAKE_PAYMENT_REQUEST", 1));
    server.answer("MAKE_PAYMENT_REQUEST", R"({"status":"OK","data":{"order_id":"C19"}})");
    deposit("200");
    ASSERT_TRUE(settle([&] { return app.opened.size() == 1; }));
    auto key = [&](std::size_t i) {
        return WalletServer::field(server.forms("MAKE_PAYMENT_REQUEST").at(i), "request_key");
    };
    // Both presses carry one key, because no order had come back for the first. The reply with C19
    // closes that order, which is why the third press gets a new key.
    EXPECT_EQ(key(1), key(0));
    deposit("200");
    // The third form can be read by index only once the request has reached the server.
    ASSERT_TRUE(settleRequests("MAKE_PAYMENT_REQUEST", 3));
    EXPECT_NE(key(2), key(0)) << "once given, the next press is a new order";
}

TEST_F(AddCash, ARefusalSaysWhyAndOtherRepliesOpenNothing) {
    // An empty pair in shown means that no message box may appear.
    struct Case {
        const char* reply;
        std::pair<std::string, std::string> shown;
    };
    // The three refusals show the backend's message when it is text, and a fixed sentence when it
    // is missing or an object. The four OK replies hold no usable order id: data is a list, the id
    // is empty, the id is a list, or data is absent. They leave a line in the log and no box.
    const Case cases[] = {
        {R"({"status":"NOT_OK","message":"Adding cash is not available at the moment.","data":[]})",
         {"Error", "Adding cash is not available at the moment."}},
        {R"({"status":"NOT_OK"})", {"Error", "The payment could not be started. Please try again."}},
        {R"({"status":"NOT_OK","message":{"why":"no"}})",
         {"Error", "The payment could not be started. Please try again."}},
        {R"({"status":"OK","data":[]})", {}},
        {R"({"status":"OK","data":{"order_id":""}})", {}},
        {R"({"status":"OK","data":{"order_id":["A17"]}})", {}},
        {R"({"status":"OK"})", {}},
    };
    std::size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // The box and the log are emptied first, since what the previous case left there would end
        // the wait below before this reply has come.
        closeBox();
        app.logs.clear();
        server.answer("MAKE_PAYMENT_REQUEST", c.reply);
        deposit("100");
        ++sent;
        ASSERT_TRUE(settle([&] {
            return !box().first.empty() ||
                   app.logs.contains("The payment order in the backend's reply couldn't be read");
        }));
        EXPECT_EQ(box(), c.shown);
        EXPECT_TRUE(app.opened.empty());
        EXPECT_TRUE(app.shown("Canvas/AddCashPanel"));
    }
    // One request for each press: a refused or unreadable reply is not followed by a retry.
    EXPECT_EQ(server.count("MAKE_PAYMENT_REQUEST"), sent);

    // A body that is no JSON never reaches the panel; a transport failure is the channel's: offline.
    closeBox();
    server.answer("MAKE_PAYMENT_REQUEST", {{200, "<html>oops</html>"}});
    deposit("100");
    ASSERT_TRUE(settle([&] { return app.logs.contains("The backend's reply couldn't be read"); }));
    // The body holds a good order on purpose. The status 500 alone has to stop it, or the page for
    // A17 would open.
    server.answer("MAKE_PAYMENT_REQUEST", {{500, R"({"status":"OK","data":{"order_id":"A17"}})"}});
    deposit("100");
    EXPECT_TRUE(settle([&] { return app.engine.activeSceneName() == "Offline"; }));
    EXPECT_TRUE(app.opened.empty());
    EXPECT_TRUE(box().first.empty());
}

TEST_F(AddCash, TheWithdrawButtonLeadsOnToTheWithdrawalPanel) {
    app.tap("Canvas/AddCashPanel/Card/Withdraw");
    EXPECT_TRUE(app.shown("Canvas/WithDrawPanel"));
    EXPECT_FALSE(app.shown("Canvas/AddCashPanel"));
}

// The order id is the backend's to choose; whatever it holds, the page gets exactly that id.
TEST(PaymentLink, EveryCharacterOutsideTheUnreservedSetIsPercentEncoded) {
    EXPECT_EQ(wallet::paymentPageUrl("https://pay.example/public/V0.5/", "TV0123456789ABCDEF"),
              "https://pay.example/public/V0.5/app_payment.php?order_id=TV0123456789ABCDEF");
    // The same address comes out whether or not the base ends in a slash, and the four unreserved
    // marks - . _ ~ stay as they are.
    EXPECT_EQ(wallet::paymentPageUrl("https://pay.example/public/V0.5", "a-b.c_d~e"),
              "https://pay.example/public/V0.5/app_payment.php?order_id=a-b.c_d~e");
    // The last id is built with its length, 3 + 1 + 4 = 8 bytes, because a plain literal would end
    // at the NUL and test just "nul". The id "a+b" matters as well: a plus sign left bare would be
    // decoded as a blank.
    for (const std::string& id :
         std::vector<std::string>{"a&b", "x#frag", "../../admin", "one two", "50%", "a+b", "k=v&order_id=evil", "é ß",
                                  "a?b", std::string("nul\0byte", 8)}) {
        SCOPED_TRACE(id);
        const std::string url = wallet::paymentPageUrl("http://h/public/V0.5/", id);
        // The 9 is the length of "order_id=". The first match is the real parameter even for
        // "k=v&order_id=evil", whose own equals signs are encoded and so cannot match.
        const std::string value = url.substr(url.find("order_id=") + 9);
        EXPECT_EQ(value.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%"),
                  std::string::npos)
            << value;
        // The character check alone would accept an id with parts dropped or encoded wrongly;
        // decoding it back shows that nothing was lost.
        EXPECT_EQ(protocol::formUnescape(value), id);
    }
}

// The whole road: the reply's id, the link the app asks the browser to open, the page Chromium loads.
TEST_F(AddCash, AnOrderIdWithAmpersandHashSlashAndBlankArrivesAtThePageUnchanged) {
    if (test::HeadlessChromium::browserPath().empty() || test::HeadlessChromium::driverPath().empty())
        GTEST_SKIP() << "chromium or chromedriver is not installed";
    test::HeadlessChromium chromium;
    ASSERT_TRUE(chromium.ready());
    const std::string id = "A&b=1#c/d e";
    server.answer("MAKE_PAYMENT_REQUEST", nlohmann::json{{"status", "OK"}, {"data", {{"order_id", id}}}}.dump());
    // This Browser takes the place of the harness's own, so it has to record the address in
    // app.opened itself before passing it to Chromium.
    app.engine.services().provide(std::make_shared<browser::Browser>([&](const std::string& url) {
        app.opened.push_back(url);
        chromium.open(url);
    }));
    deposit("50");
    ASSERT_TRUE(settle([&] { return !app.opened.empty(); }));
    // The id is compared at three points: as the server received it, as the page displays it, and
    // as it stood in the link, where the blank is %20 and not a plus sign.
    EXPECT_EQ(server.pageIds(), std::vector<std::string>{id});
    EXPECT_EQ(chromium.text("#order-id"), id);
    EXPECT_EQ(app.opened[0], server.pageBase() + "A%26b%3D1%23c%2Fd%20e");
}

} // namespace
} // namespace talvine::testing
