// The payment page, its buttons and the gateway's signed callbacks over real HTTP.
#include "BackendProcess.h"

#include "common/Crypto.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using nlohmann::json;
using talvine::test::BackendProcess;
using Account = BackendProcess::Account;

namespace {

std::string uid(const Account& a) {
    return std::to_string(a.id);
}

class PaymentPage : public ::testing::Test {
protected:
    BackendProcess b;
};

TEST_F(PaymentPage, PaymentOrderPageAndDoubleCompletionCreditsOnce) {
    auto a = b.registerUser("9000000050", "pw", "Payer <b>");
    for (const char* bad : {"0", "-5", "abc", "10.5", "", "9", "100001", "1e3"})
        EXPECT_EQ(b.action("MAKE_PAYMENT_REQUEST", {{"user_id", uid(a)}, {"coin", bad}}, a.token)["status"], "NOT_OK")
            << bad;
    auto order = b.action("MAKE_PAYMENT_REQUEST", {{"user_id", uid(a)}, {"coin", "250"}}, a.token);
    ASSERT_EQ(order["status"], "OK");
    std::string id = order["data"]["order_id"];
    EXPECT_EQ(id.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), std::string::npos); // goes into a URL as is

    auto page = b.get("/public/V0.5/app_payment.php?order_id=" + id);
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.header("Content-Type").find("text/html"), std::string::npos);
    EXPECT_NE(page.body.find(id), std::string::npos);
    EXPECT_NE(page.body.find(">250<"), std::string::npos);
    EXPECT_NE(page.body.find("Payer &lt;b&gt;"), std::string::npos);
    EXPECT_EQ(page.body.find("Payer <b>"), std::string::npos);
    EXPECT_NE(page.body.find("id=\"pay\""), std::string::npos);
    EXPECT_NE(page.body.find("id=\"cancel\""), std::string::npos);

    for (int i = 0; i < 3; ++i) {
        auto paid = b.post("order_id=" + id + "&action=pay", "/public/V0.5/app_payment.php");
        EXPECT_EQ(paid.status, 200);
        EXPECT_NE(paid.body.find("data-state=\"paid\""), std::string::npos);
    }
    b.post("order_id=" + id + "&action=cancel", "/public/V0.5/app_payment.php");
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 250);
    EXPECT_EQ(b.userInfo(a)["coin"], 0);

    auto history = b.action("PAYMENT_HISTORY", {{"user_id", uid(a)}}, a.token);
    ASSERT_EQ(history["data"].size(), 1u);
    EXPECT_EQ(history["data"][0]["request_id"], id);
    EXPECT_EQ(history["data"][0]["payed_amount"], "250");
    EXPECT_EQ(history["data"][0]["status"], "1");
    EXPECT_FALSE(history["data"][0]["payment_date"].get<std::string>().empty());

    // A cancelled order stays unpaid.
    auto second = b.action("MAKE_PAYMENT_REQUEST", {{"user_id", uid(a)}, {"coin", "40"}}, a.token);
    std::string id2 = second["data"]["order_id"];
    b.post("order_id=" + id2 + "&action=cancel", "/public/V0.5/app_payment.php");
    auto payAfterCancel = b.post("order_id=" + id2 + "&action=pay", "/public/V0.5/app_payment.php");
    EXPECT_NE(payAfterCancel.body.find("data-state=\"cancelled\""), std::string::npos);
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 250);
    history = b.action("PAYMENT_HISTORY", {{"user_id", uid(a)}}, a.token);
    ASSERT_EQ(history["data"].size(), 2u);
    EXPECT_EQ(history["data"][0]["request_id"], id2); // newest first
    EXPECT_EQ(history["data"][0]["status"], "2");

    EXPECT_EQ(b.get("/public/V0.5/app_payment.php?order_id=NOPE").status, 404);
    EXPECT_EQ(b.get("/public/V0.5/app_payment.php").status, 400);
    EXPECT_EQ(b.command({"ledger", "--data", b.dataDir().string()}), 0);
}

TEST(PaymentGateway, SignedCallbacksCompleteAnOrderOnce) {
    namespace fs = std::filesystem;
    namespace crypto = talvine::server::crypto;
    crypto::init();
    fs::path secretFile = fs::temp_directory_path() / ("talvine-gateway-" + crypto::randomHex(6));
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
    EXPECT_NE(page.body.find(crypto::hmacSha256Hex("gateway-secret", id + "|120")), std::string::npos);
    EXPECT_NE(page.body.find("https://game.example/public/V0.5/payment_callback.php"), std::string::npos);
    EXPECT_EQ(b.post("order_id=" + id + "&action=pay", "/public/V0.5/app_payment.php").status, 403);

    auto callback = [&](const std::string& orderId, const std::string& status, const std::string& amount,
                        const std::string& key = "gateway-secret") {
        std::string sig = crypto::hmacSha256Hex(key, orderId + "|" + status + "|T-77|" + amount);
        return b.post("order_id=" + orderId + "&status=" + status + "&txn_id=T-77&amount=" + amount +
                          "&signature=" + sig,
                      "/public/V0.5/payment_callback.php");
    };
    EXPECT_EQ(callback(id, "success", "120", "forged").status, 403);
    EXPECT_EQ(callback(id, "success", "999").status, 400);
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 0);
    for (int i = 0; i < 3; ++i) {
        auto r = callback(id, "success", "120");
        EXPECT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(json::parse(r.body)["data"]["state"], "paid");
    }
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 120);
    auto other = b.action("MAKE_PAYMENT_REQUEST", {{"user_id", std::to_string(a.id)}, {"coin", "50"}}, a.token);
    std::string id2 = other["data"]["order_id"];
    EXPECT_EQ(json::parse(callback(id2, "failed", "50").body)["data"]["state"], "cancelled");
    EXPECT_EQ(json::parse(callback(id2, "success", "50").body)["data"]["state"], "cancelled");
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 120);
    fs::remove(secretFile);
}

} // namespace
