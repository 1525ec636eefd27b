// The payment page, its buttons and the gateway's signed callbacks over real HTTP.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "BackendFixture.h"
#include "BackendProcess.h"
#include "LiveService.h"
#include "common/Crypto.h"

using nlohmann::json;
using talvine::test::BackendProcess;
using talvine::test::uid;
using Account = BackendProcess::Account;

namespace {

using PaymentPage = talvine::test::WithBackend;

// Drives the payment page, its form posts and the gateway callback against a running service, then
// reads balances, history, log and stored rows to see what each request really changed. A test
// registers a user, opens an order with MAKE_PAYMENT_REQUEST and carries the returned order_id
// through the page and the posts. Requests are repeated or sent in the wrong order on purpose,
// because an order may credit its coins once at most. The provider and gateway tests start
// services of their own, since they need other payment settings than the shared fixture.
TEST_F(PaymentPage, PaymentOrderPageAndDoubleCompletionCreditsOnce) {
    auto a = b.registerUser("9000000050", "pw", "Payer <b>");
    // 9 and 100001 are well-formed whole numbers, so they are refused for their size; the others
    // fail as zero, negative, empty or not a plain whole number.
    for (const char* bad : {"0", "-5", "abc", "10.5", "", "9", "100001", "1e3"})
        EXPECT_EQ(b.action("MAKE_PAYMENT_REQUEST", {{"user_id", uid(a)}, {"coin", bad}}, a.token)["status"], "NOT_OK")
            << bad;
    auto order = b.action("MAKE_PAYMENT_REQUEST", {{"user_id", uid(a)}, {"coin", "250"}}, a.token);
    // Fatal on failure, since everything below needs the order id.
    ASSERT_EQ(order["status"], "OK");
    std::string id = order["data"]["order_id"];
    EXPECT_EQ(id.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), std::string::npos); // goes into a URL as is

    auto page = b.get("/public/V0.5/app_payment.php?order_id=" + id);
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.header("Content-Type").find("text/html"), std::string::npos);
    EXPECT_NE(page.body.find(id), std::string::npos);
    // The angle brackets tie the match to an element's whole text, so a 250 that happens to sit
    // inside the order id or a token does not count.
    EXPECT_NE(page.body.find(">250<"), std::string::npos);
    // The account name holds markup on purpose. It must appear escaped, and the next check makes
    // sure the raw form is nowhere else on the page.
    EXPECT_NE(page.body.find("Payer &lt;b&gt;"), std::string::npos);
    EXPECT_EQ(page.body.find("Payer <b>"), std::string::npos);
    EXPECT_NE(page.body.find("id=\"pay\""), std::string::npos);
    EXPECT_NE(page.body.find("id=\"cancel\""), std::string::npos);
    // Never framed by another site.
    EXPECT_EQ(page.header("X-Frame-Options"), "DENY");
    // Browsers that know frame-ancestors follow it and ignore X-Frame-Options, which covers the
    // older ones, so both headers are checked.
    EXPECT_NE(page.header("Content-Security-Policy").find("frame-ancestors 'none'"), std::string::npos);

    // Both bodies are taken while the order is still pending, so the later cancel is a genuine
    // form post and not one with a missing token.
    const std::string pay = b.pageForm(id, "pay"), cancel = b.pageForm(id, "cancel");
    // The same body sent three times stands for a double click or a reload. Each answer reports
    // the paid state, but the balance must end at 250 and not 750.
    for (int i = 0; i < 3; ++i) {
        auto paid = b.post(pay, "/public/V0.5/app_payment.php");
        EXPECT_EQ(paid.status, 200);
        EXPECT_NE(paid.body.find("data-state=\"paid\""), std::string::npos);
    }
    // A cancel that arrives after the payment. Its answer is not looked at; the balance and the
    // history status below show that the order stayed paid.
    b.post(cancel, "/public/V0.5/app_payment.php");
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 250);
    // Bought coins go to deposit_coin alone; the other balance must not move.
    EXPECT_EQ(b.userInfo(a)["coin"], 0);

    auto history = b.action("PAYMENT_HISTORY", {{"user_id", uid(a)}}, a.token);
    // Three pay posts and one cancel still make a single history row, because a row stands for an
    // order and not for a request.
    ASSERT_EQ(history["data"].size(), 1u);
    EXPECT_EQ(history["data"][0]["request_id"], id);
    // Amount and status are strings in the history, while the balances from userInfo are numbers.
    // The JSON comparison is strict about the type, so changing one side breaks this check.
    EXPECT_EQ(history["data"][0]["payed_amount"], "250");
    EXPECT_EQ(history["data"][0]["status"], "1");
    EXPECT_EQ(history["data"][0]["result"], "");
    EXPECT_FALSE(history["data"][0]["payment_date"].get<std::string>().empty());

    // A cancelled order stays unpaid.
    auto second = b.action("MAKE_PAYMENT_REQUEST", {{"user_id", uid(a)}, {"coin", "40"}}, a.token);
    std::string id2 = second["data"]["order_id"];
    // Taken before the cancel, so the pay post further down carries a real token and is turned
    // down for the order's state.
    const std::string pay2 = b.pageForm(id2, "pay");
    b.post(b.pageForm(id2, "cancel"), "/public/V0.5/app_payment.php");
    auto payAfterCancel = b.post(pay2, "/public/V0.5/app_payment.php");
    // The answer shows the state the order is in, not the one asked for, and the 40 coins are not
    // added to the 250.
    EXPECT_NE(payAfterCancel.body.find("data-state=\"cancelled\""), std::string::npos);
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 250);
    history = b.action("PAYMENT_HISTORY", {{"user_id", uid(a)}}, a.token);
    ASSERT_EQ(history["data"].size(), 2u);
    EXPECT_EQ(history["data"][0]["request_id"], id2); // newest first
    EXPECT_EQ(history["data"][0]["status"], "2");
    EXPECT_EQ(history["data"][0]["result"], "cancelled") << "the player's own cancel, not a failure";

    // An id that matches no order gives 404, while a request without any id is malformed and gives
    // 400.
    EXPECT_EQ(b.get("/public/V0.5/app_payment.php?order_id=NOPE").status, 404);
    EXPECT_EQ(b.get("/public/V0.5/app_payment.php").status, 400);
    // The ledger command must exit with 0 on this store after the paid, repeated and cancelled
    // orders above.
    EXPECT_EQ(b.command({"ledger", "--data", b.dataDir().string()}), 0);
    // The order ids open the page: they stay out of the log.
    for (const auto& orderId : {id, id2}) EXPECT_EQ(b.log().find(orderId), std::string::npos);
}

TEST_F(PaymentPage, PayAndCancelFromAnotherSiteWithoutThePageTokenAreRefused) {
    auto a = b.registerUser("9000000051");
    // Each call opens a new order of 100 for the same user, so the token of one can be tried on
    // the other.
    auto order = [&] {
        return b.action("MAKE_PAYMENT_REQUEST", {{"user_id", uid(a)}, {"coin", "100"}}, a.token)["data"]["order_id"]
            .get<std::string>();
    };
    std::string id = order(), other = order();
    // Cuts from "&token=" to the end of the body, so the string holds both the field name and its
    // value and can be appended to a forged body as it is.
    std::string otherToken = b.pageForm(other, "pay").substr(b.pageForm(other, "pay").find("&token="));
    // The bodies carry no token, an empty one, a made-up one and a real one from the same user's
    // other order, then a cancel without a token. The fourth shows that a token belongs to one
    // order and not just to the player.
    for (const std::string& forged :
         {"order_id=" + id + "&action=pay",
          "order_id=" + id + "&action=pay&token=", "order_id=" + id + "&action=pay&token=" + std::string(64, '0'),
          "order_id=" + id + "&action=pay" + otherToken, "order_id=" + id + "&action=cancel"}) {
        auto r = b.post(forged, "/public/V0.5/app_payment.php");
        EXPECT_EQ(r.status, 403) << forged;
        EXPECT_NE(r.body.find("Open the payment page again"), std::string::npos);
    }
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 0);
    // Still pending, so the forged cancel did not close the order either.
    EXPECT_NE(b.get("/public/V0.5/app_payment.php?order_id=" + id).body.find("data-state=\"pending\""),
              std::string::npos);
    // The genuine form works on the same order, which shows that the refusals above came from the
    // token and left the order usable.
    EXPECT_NE(b.post(b.pageForm(id, "pay"), "/public/V0.5/app_payment.php").body.find("data-state=\"paid\""),
              std::string::npos);
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 100);
}

TEST(PaymentProvider, NoneByDefaultSoNoOrderOpens) {
    // The test service uses the local provider unless told otherwise, so the setting is blanked
    // here.
    BackendProcess b(json{{"payment", {{"provider", ""}}}});
    auto a = b.registerUser("9000000052");
    auto r = b.action("MAKE_PAYMENT_REQUEST", {{"user_id", std::to_string(a.id)}, {"coin", "100"}}, a.token);
    EXPECT_EQ(r["status"], "NOT_OK");
    // The player gets a neutral message; the reason goes to the log for the operator, as checked
    // below.
    EXPECT_EQ(r["message"], "Adding cash is not available at the moment. Please try again later.");
    EXPECT_NE(b.log().find("payments are refused: no payment provider is configured"), std::string::npos);
}

TEST(PaymentProvider, TheLocalOneWarnsAtStartAndIsRefusedOffLoopbackUnlessAllowed) {
    {
        // The inner block ends this service before the next one is started.
        BackendProcess b; // local, on loopback
        EXPECT_NE(b.log().find("payment.provider is \"local\""), std::string::npos);
    }
    // The same provider behind an address that is not loopback (the front still listens on loopback here).
    talvine::test::LiveService open(json::object(), false);
    std::string token = open.registerAndLogin("9000000053");
    ASSERT_FALSE(token.empty());
    // registerAndLogin returns just the token, so the user id has to be read back through
    // USER_INFO.
    std::string id =
        std::to_string(open.action("USER_INFO", {{"token", token}}, token)["data"]["user"][0]["id"].get<int>());
    auto refused = open.action("MAKE_PAYMENT_REQUEST", {{"user_id", id}, {"coin", "100"}}, token);
    EXPECT_EQ(refused["status"], "NOT_OK");
    // The setting is changed on the running service and the very next request passes, so it has to
    // be read at each request and not once at start.
    open.config().set("payment.allow_local_off_loopback", "true");
    EXPECT_EQ(open.action("MAKE_PAYMENT_REQUEST", {{"user_id", id}, {"coin", "100"}}, token)["status"], "OK");
}

TEST(PaymentGateway, SignedCallbacksCompleteAnOrderOnce) {
    namespace fs = std::filesystem;
    namespace crypto = talvine::server::crypto;
    crypto::init();
    // The random suffix keeps test runs at the same time from sharing one secret file.
    fs::path secretFile = fs::temp_directory_path() / ("talvine-gateway-" + crypto::randomHex(6));
    // The file ends in a newline but the signatures below use the key without it, so the service
    // has to strip it. The temporary stream closes at the end of this statement, which leaves the
    // file complete before the service starts.
    std::ofstream(secretFile) << "gateway-secret\n";
    BackendProcess b(json{{"payment",
                           {{"provider", "gateway"},
                            {"gateway_url", "https://pay.example/checkout"},
                            {"gateway_secret_file", secretFile.string()},
                            {"public_base_url", "https://game.example/public/V0.5/"}}}});
    auto a = b.registerUser("9000000110");
    auto order = b.action("MAKE_PAYMENT_REQUEST", {{"user_id", std::to_string(a.id)}, {"coin", "120"}}, a.token);
    std::string id = order["data"]["order_id"];

    auto page = b.get("/public/V0.5/app_payment.php?order_id=" + id);
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("action=\"https://pay.example/checkout\""), std::string::npos);
    // The checkout form is signed over the order id and the amount joined by a bar, here the id
    // followed by "|120".
    EXPECT_NE(page.body.find(crypto::hmacSha256Hex("gateway-secret", id + "|120")), std::string::npos);
    // The callback address comes from public_base_url and not from the loopback address this
    // request used.
    EXPECT_NE(page.body.find("https://game.example/public/V0.5/payment_callback.php"), std::string::npos);
    // With a gateway the page's own pay action is refused, or a player could complete an order
    // without paying.
    EXPECT_EQ(b.post(b.pageForm(id, "pay"), "/public/V0.5/app_payment.php").status, 403);

    // Signs order id, status, transaction id and amount in that order, for example
    // id|success|T-77|120. The order of the fields is part of the contract with the service. The
    // last parameter lets a test sign with a wrong key.
    auto callback = [&](const std::string& orderId, const std::string& status, const std::string& amount,
                        const std::string& key = "gateway-secret") {
        std::string sig = crypto::hmacSha256Hex(key, orderId + "|" + status + "|T-77|" + amount);
        return b.post("order_id=" + orderId + "&status=" + status + "&txn_id=T-77&amount=" + amount +
                          "&signature=" + sig,
                      "/public/V0.5/payment_callback.php");
    };
    EXPECT_EQ(callback(id, "success", "120", "forged").status, 403);
    // The signature is valid here, so the 400 comes from the amount, which differs from the
    // order's 120.
    EXPECT_EQ(callback(id, "success", "999").status, 400);
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 0);
    // A callback may be delivered more than once. Repeats must get the same 200 and "paid", while
    // the balance rises by 120 and not by 360.
    for (int i = 0; i < 3; ++i) {
        auto r = callback(id, "success", "120");
        EXPECT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(json::parse(r.body)["data"]["state"], "paid");
    }
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 120);
    auto other = b.action("MAKE_PAYMENT_REQUEST", {{"user_id", std::to_string(a.id)}, {"coin", "50"}}, a.token);
    std::string id2 = other["data"]["order_id"];
    EXPECT_EQ(json::parse(callback(id2, "failed", "50").body)["data"]["state"], "cancelled");
    EXPECT_EQ(json::parse(callback(id2, "success", "50").body)["data"]["state"], "cancelled"); // its own word stands
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 120);

    // The player pressed Cancel on the page, but the gateway took the money: the gateway is the truth.
    auto third = b.action("MAKE_PAYMENT_REQUEST", {{"user_id", std::to_string(a.id)}, {"coin", "70"}}, a.token);
    std::string id3 = third["data"]["order_id"];
    b.post(b.pageForm(id3, "cancel"), "/public/V0.5/app_payment.php");
    ASSERT_NE(b.get("/public/V0.5/app_payment.php?order_id=" + id3).body.find("data-state=\"cancelled\""),
              std::string::npos);
    auto late = callback(id3, "success", "70");
    EXPECT_EQ(late.status, 200);
    EXPECT_EQ(json::parse(late.body)["data"]["state"], "paid");
    // 120 from the first order plus 70 from this one; the failed order of 50 adds nothing.
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 190);
    EXPECT_EQ(json::parse(callback(id3, "success", "70").body)["data"]["state"], "paid");
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 190);
    // The states as every version has stored them (1 paid, 2 closed), which existing databases hold.
    for (const auto& [orderId, stored] : {std::pair{id, "1|"}, {id2, "2|gateway"}, {id3, "1|"}})
        EXPECT_EQ(b.db().value("SELECT status || '|' || closed_by FROM orders WHERE id = $1", {orderId}), stored);
    // The history tells the gateway's failure from a player's cancel.
    auto history = b.action("PAYMENT_HISTORY", {{"user_id", std::to_string(a.id)}}, a.token);
    ASSERT_EQ(history["data"].size(), 3u);
    // Rows come newest first, so the second of the three orders is at index 1.
    EXPECT_EQ(history["data"][1]["request_id"], id2);
    EXPECT_EQ(history["data"][1]["result"], "failed");
    EXPECT_EQ(b.command({"ledger", "--data", b.dataDir().string()}), 0);
    fs::remove(secretFile);
}

} // namespace
