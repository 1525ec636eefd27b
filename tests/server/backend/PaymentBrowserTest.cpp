// The payment page in a real headless Chromium, driven through chromedriver (WebDriver).
#include <gtest/gtest.h>

#include "BackendProcess.h"
#include "HeadlessChromium.h"

using talvine::test::BackendProcess;
using talvine::test::HeadlessChromium;

namespace {

TEST(PaymentPageInChromium, ShowsTheOrderAndPayCreditsTheDeposit) {
    if (HeadlessChromium::browserPath().empty() || HeadlessChromium::driverPath().empty())
        GTEST_SKIP() << "chromium or chromedriver is not installed";

    BackendProcess b;
    auto a = b.registerUser("9300000001", "pw", "Browser Buyer");
    auto order = b.action("MAKE_PAYMENT_REQUEST", {{"user_id", std::to_string(a.id)}, {"coin", "150"}}, a.token);
    ASSERT_EQ(order["status"], "OK");
    std::string id = order["data"]["order_id"];

    HeadlessChromium web;
    ASSERT_TRUE(web.ready()) << "chromedriver could not start a headless Chromium";
    // The address the app opens: the base URL, "app_payment.php?order_id=" and the id.
    web.open("http://127.0.0.1:" + std::to_string(b.port()) + "/public/V0.5/app_payment.php?order_id=" + id);
    EXPECT_EQ(web.text("#order-id"), id);
    EXPECT_EQ(web.text("#coins"), "150");
    EXPECT_EQ(web.text("#player"), "Browser Buyer");
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 0);
    web.click("#pay");
    const std::string status = web.waitForText("#status", "Payment complete");
    EXPECT_NE(status.find("Payment complete"), std::string::npos) << status;
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 150);
    // Going back and paying again changes nothing.
    web.open("http://127.0.0.1:" + std::to_string(b.port()) + "/public/V0.5/app_payment.php?order_id=" + id);
    EXPECT_TRUE(web.element("#pay").empty());
    EXPECT_EQ(b.userInfo(a)["deposit_coin"], 150);
}

} // namespace
