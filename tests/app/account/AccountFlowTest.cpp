// End to end: the real app (in automation mode, in-process) against the real talvine-backend.
#include "AppHarness.h"
#include "BackendProcess.h"
#include "Eventually.h"
#include "account/OTPManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "scenes/Scenes.h"

namespace talvine::testing {
namespace {

namespace fs = std::filesystem;
using namespace nlohmann::literals;

struct AccountFlow : ::testing::Test {
    std::unique_ptr<test::BackendProcess> backend;
    std::unique_ptr<AppHarness> app;

    void SetUp() override {
        backend = std::make_unique<test::BackendProcess>();
        app = std::make_unique<AppHarness>("http://127.0.0.1:" + std::to_string(backend->port()) + "/public/V0.5/",
                                           test::kApiKey, backend->dir() / "app");
    }
    void TearDown() override {
        app.reset();
        backend.reset();
    }
    void configure(const std::string& key, const std::string& value) {
        ASSERT_EQ(backend->command({"config", "--data", backend->dataDir().string(), "set", key, value}), 0);
    }
    // Starts the app already logged in as a fresh account, once the service shows `ready` (it takes a
    // configuration change within moments, not at once).
    test::BackendProcess::Account launchLoggedIn(std::function<bool(const nlohmann::json&)> ready = {}) {
        auto account = backend->registerUser("98765" + std::to_string(10000 + std::rand() % 89999), "pass word");
        if (ready) {
            auto data = [&] {
                auto reply = backend->action("USER_INFO", {{"token", account.token}}, account.token);
                return reply.contains("data") ? reply["data"] : nlohmann::json::object();
            };
            EXPECT_TRUE(test::eventually([&] { return ready(data()); })) << "the service never showed the change";
        }
        app->prefs().setString("TOKEN", account.token);
        app->launch();
        return account;
    }
    account::OTPManager* otp() { return app->engine.findByPath("Canvas/OTP")->getComponent<account::OTPManager>(); }
};

TEST_F(AccountFlow, RegistrationWithTheTextedCodeReachesTheLobbyAsTheNewUser) {
    app->launch();
    ASSERT_TRUE(app->settle([&] { return app->shown("Canvas/RegisterPanel"); }));
    EXPECT_FALSE(app->shown("Canvas/StartScreen")) << "no stored token: straight to registration";
    app->screenshot("register-panel.png");

    app->type("Canvas/RegisterPanel/Name", "Asha Rao");
    app->type("Canvas/RegisterPanel/Mobile", "9123456780");
    app->type("Canvas/RegisterPanel/Password", "open sesame & co");
    app->tap("Canvas/RegisterPanel/RegisterButton");
    ASSERT_TRUE(app->settle([&] { return !otp()->otpRecordID.empty(); })) << app->logs.texts().size();
    EXPECT_TRUE(app->shown("Canvas/OTP/OTPPanel"));
    EXPECT_FALSE(otp()->resendButton->interactable);
    app->screenshot("otp-panel.png");

    // A wrong code first: the panel stays for another try.
    const std::string code = backend->lastCode("9123456780");
    ASSERT_EQ(code.size(), 6u);
    app->type("Canvas/OTP/OTPPanel/Card/Code", code == "000000" ? "111111" : "000000");
    app->tap("Canvas/OTP/OTPPanel/Card/VerifyButton");
    ASSERT_TRUE(app->settle([&] { return !app->messageBox().second.empty(); }));
    EXPECT_EQ(app->messageBox(), (std::pair<std::string, std::string>{"Error", "Invalid OTP! Please try again."}));
    EXPECT_TRUE(app->shown("Canvas/OTP/OTPPanel"));
    lobby::MessagePanel::getInstance()->hidePanel();

    app->type("Canvas/OTP/OTPPanel/Card/Code", code);
    app->tap("Canvas/OTP/OTPPanel/Card/VerifyButton");
    ASSERT_TRUE(app->reachScene("Lobby"));
    EXPECT_EQ(app->gm().match().CurrentUser->Name, "Asha Rao");
    EXPECT_EQ(app->gm().match().CurrentUser->Mobile, "9123456780");
    EXPECT_GT(app->gm().match().CurrentUser->ID, 0);
    EXPECT_EQ(app->gm().match().CurrentUser->Avatar, "Avatar (6)");
    EXPECT_EQ(app->gm().match().CurrentUser->Coin + app->gm().match().CurrentUser->DepositCoin, 0);
    EXPECT_FALSE(app->prefs().getString("TOKEN").empty());
    for (const auto& line : app->logs.texts()) {
        EXPECT_EQ(line.find(code), std::string::npos) << "the code is never logged";
        EXPECT_EQ(line.find("open sesame"), std::string::npos) << "nor the password";
    }
}

TEST_F(AccountFlow, ALoginWithAWrongPasswordShowsTheBackendsMessage) {
    auto account = backend->registerUser("9000012345", "right one");
    app->launch();
    ASSERT_TRUE(app->settle([&] { return app->shown("Canvas/RegisterPanel"); }));
    app->tap("Canvas/RegisterPanel/ShowLogin");
    ASSERT_TRUE(app->shown("Canvas/LoginPanel"));
    app->type("Canvas/LoginPanel/Mobile", account.mobile);
    app->type("Canvas/LoginPanel/Password", "wrong one");
    app->tap("Canvas/LoginPanel/LoginButton");
    ASSERT_TRUE(app->settle([&] { return !app->messageBox().second.empty(); }));
    const auto refused = backend->action("LOGIN", {{"mobile", account.mobile}, {"password", "wrong again"}});
    EXPECT_EQ(app->messageBox().first, "Error");
    EXPECT_EQ(app->messageBox().second, refused["message"].get<std::string>());
    EXPECT_FALSE(app->shown("Canvas/LoginLoading"));
    app->screenshot("login-error.png");

    lobby::MessagePanel::getInstance()->hidePanel();
    app->type("Canvas/LoginPanel/Password", "right one");
    app->tap("Canvas/LoginPanel/LoginButton");
    EXPECT_TRUE(app->reachScene("Lobby"));
}

TEST_F(AccountFlow, APasswordChangeEndsAtTheRegistrationPanelWithTheSwitchesOff) {
    auto account = launchLoggedIn();
    ASSERT_TRUE(app->reachScene("Lobby"));
    app->gm().Sound(true);
    app->gm().Music(true);
    // The password panel as the lobby's menu opens it, on a screen that makes no requests of its own.
    app->engine.loadSceneNow("Showcase");
    engine::GameObject& panel = scenes::buildChangePasswordPanel(*app->engine.findByPath("Canvas"));
    panel.setActive(true);
    const std::string base = panel.path();
    app->type(base + "/Card/Password", "brand new");
    app->type(base + "/Card/Confirm", "brand neW");
    app->tap(base + "/Card/Send");
    app->settle([] { return false; }, 0.3);
    EXPECT_EQ(app->engine.activeSceneName(), "Showcase") << "different texts: nothing is sent";

    app->type(base + "/Card/Confirm", "brand new");
    app->tap(base + "/Card/Send");
    ASSERT_TRUE(app->reachScene("Register"));
    ASSERT_TRUE(app->settle([&] { return app->shown("Canvas/RegisterPanel"); }));
    EXPECT_FALSE(app->gm().Sound());
    EXPECT_FALSE(app->gm().Music());
    EXPECT_EQ(app->prefs().getString("TOKEN"), "");
    EXPECT_EQ(backend->action("LOGIN", {{"mobile", account.mobile}, {"password", "brand new"}})["status"], "OK");
}

TEST_F(AccountFlow, ARevokedTokenClearsTheStoreAndReturnsToRegistration) {
    auto account = launchLoggedIn();
    ASSERT_TRUE(app->reachScene("Lobby"));
    app->gm().Vibration(true);
    // The password is changed elsewhere: every token of the user is revoked.
    ASSERT_EQ(backend->action("NEW_PASSWORD", {{"mobile", account.mobile}, {"password", "elsewhere"}},
                              account.token)["status"],
              "OK");
    app->gm().RefreshGameServer();
    ASSERT_TRUE(app->reachScene("Register"));
    EXPECT_TRUE(app->logs.contains("Delete Token"));
    EXPECT_FALSE(app->gm().Vibration());
    EXPECT_EQ(app->prefs().getString("TOKEN"), "");
    EXPECT_TRUE(app->settle([&] { return app->shown("Canvas/RegisterPanel"); }));
}

TEST_F(AccountFlow, TheServiceClosedShowsTheMaintenanceScreenWithTheReason) {
    configure("game_constrains.game_running", "0");
    configure("game_constrains.stop_reason", "Back at noon with new tables.");
    launchLoggedIn([](const nlohmann::json& d) {
        return d.value("/game_constrains/stop_reason"_json_pointer, "") == "Back at noon with new tables.";
    });
    ASSERT_TRUE(app->reachScene("MaintainaceScene")) << app->engine.activeSceneName() << "\n"
                                                     << [&] {
                                                            std::string all;
                                                            for (auto& t : app->logs.texts()) all += t + "\n";
                                                            return all + backend->log();
                                                        }();
    ASSERT_TRUE(app->settle([&] {
        auto* t = app->engine.findByPath("Canvas/Card/Detail");
        return t && t->getComponent<ui::Text>()->text == "Back at noon with new tables.";
    }));
    app->screenshot("maintenance.png");

    configure("game_constrains.game_running", "1");
    app->tap("Canvas/Card/Retry");
    EXPECT_TRUE(app->reachScene("Lobby")) << "a successful refresh leads on through LobiScene";
}

TEST_F(AccountFlow, AForcedUpdateShowsTheUpdateScreen) {
    configure("FORCE_UPDATE", "1");
    configure("game_constrains.app_version", "2.5");
    launchLoggedIn(
        [](const nlohmann::json& d) { return d.value("/game_constrains/app_version"_json_pointer, "") == "2.5"; });
    ASSERT_TRUE(app->reachScene("NewGameVersion"));
}

TEST_F(AccountFlow, WithTheBackendGoneTheAppMovesToTheOfflineScreen) {
    launchLoggedIn();
    ASSERT_TRUE(app->reachScene("Lobby"));
    app->engine.loadSceneNow("Showcase");
    backend->stop();
    app->gm().RefreshGameServer();
    ASSERT_TRUE(app->reachScene("Offline"));
    EXPECT_TRUE(account::WebRequestManager::getInstance()->Offline());
}

} // namespace
} // namespace talvine::testing
