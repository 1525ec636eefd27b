// End to end: the real app (in automation mode, in-process) against the real talvine-backend.
#include "AppHarness.h"
#include "BackendProcess.h"
#include "Eventually.h"
#include "account/OTPManager.h"
#include "core/Texts.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "rules/ComputerLevel.h"
#include "scenes/Scenes.h"

namespace talvine::testing {
namespace {

namespace fs = std::filesystem;
using namespace nlohmann::literals;

// Gives each test a backend process and an app of its own, with the app's address taken from the
// port of that backend and its files kept below the backend's directory. No account, preference or
// setting therefore passes from one test to the next.
struct AccountFlow : ::testing::Test {
    std::unique_ptr<test::BackendProcess> backend;
    std::unique_ptr<AppHarness> app;

    void SetUp() override {
        backend = std::make_unique<test::BackendProcess>();
        app = std::make_unique<AppHarness>("http://127.0.0.1:" + std::to_string(backend->port()) + "/public/V0.5/",
                                           test::kApiKey, backend->dir() / "app");
    }
    // The app goes first because it talks to the backend and keeps its files under the backend's
    // directory.
    void TearDown() override {
        app.reset();
        backend.reset();
    }
    // Runs the backend's own config command on the data directory of the running service. The
    // ASSERT leaves only this helper: after a failure the calling test goes on, with the failure
    // recorded.
    void configure(const std::string& key, const std::string& value) {
        ASSERT_EQ(backend->command({"config", "--data", backend->dataDir().string(), "set", key, value}), 0);
    }
    // Starts the app already logged in as a fresh account, once the service shows `ready` (it takes a
    // configuration change within moments, not at once).
    test::BackendProcess::Account launchLoggedIn(std::function<bool(const nlohmann::json&)> ready = {}) {
        // The random part runs from 10000 to 99998, so it has five digits and the number always
        // has ten: a remainder of 0 gives 9876510000.
        auto account = backend->registerUser("98765" + std::to_string(10000 + std::rand() % 89999), "pass word");
        if (ready) {
            auto data = [&] {
                // A reply without data becomes an empty object, not null, so that a `ready` which
                // looks up a value with a default gets the default and the polling goes on, where
                // a lookup in null would throw.
                auto reply = backend->action("USER_INFO", {{"token", account.token}}, account.token);
                return reply.contains("data") ? reply["data"] : nlohmann::json::object();
            };
            // EXPECT and not ASSERT, since ASSERT can only be used in functions returning void. If
            // the change never shows, the app is still launched and the test goes on with the
            // failure recorded.
            EXPECT_TRUE(test::eventually([&] { return ready(data()); })) << "the service never showed the change";
        }
        // The token has to be stored before the launch, because the start-up decides by it whether
        // to go on to the lobby or to show the registration.
        app->prefs().setString("TOKEN", account.token);
        app->launch();
        return account;
    }
    // Looked up anew on each call, so no pointer is kept across a scene change. The object found
    // is used unchecked: call this only while a scene with Canvas/OTP is loaded.
    account::OTPManager* otp() { return app->engine.findByPath("Canvas/OTP")->getComponent<account::OTPManager>(); }
    std::string field(const std::string& path) { return app->object(path).getComponent<ui::InputField>()->text(); }
    void fillRegistration(const std::string& name, const std::string& mobile, const std::string& password) {
        app->type("Canvas/RegisterPanel/Name", name);
        app->type("Canvas/RegisterPanel/Mobile", mobile);
        app->type("Canvas/RegisterPanel/Password", password);
    }
    // Close each message before waiting for the next one. The waits take any non-empty text as the
    // sign of a new message, so a box left open would end them at once.
    void closeMessage() { lobby::MessagePanel::getInstance()->hidePanel(); }
    // The login panel after the first scene came back, with the message box over it.
    bool backOnLoginWith(const std::pair<std::string, std::string>& message) {
        // The order matters: the panels exist only once the scene is back, and the box is compared
        // last, a single time, so the message must be up by the time the login panel shows.
        return app->reachScene("Register") && app->settle([&] { return app->shown("Canvas/LoginPanel"); }) &&
               !app->shown("Canvas/RegisterPanel") && app->messageBox() == message;
    }
    // A plain C string, so callers wrap it in std::string before they append the name of a child
    // to it.
    static constexpr const char* kCode = "Canvas/OTP/OTPPanel/Card/";
};

// Walks the whole registration through the screens: form, code panel, one wrong code, the right
// code, lobby. At the end it checks the user the app holds against what was typed, and that
// neither secret reached the app's log.
TEST_F(AccountFlow, RegistrationWithTheTextedCodeReachesTheLobbyAsTheNewUser) {
    app->launch();
    ASSERT_TRUE(app->settle([&] { return app->shown("Canvas/RegisterPanel"); }));
    EXPECT_FALSE(app->shown("Canvas/StartScreen")) << "no stored token: straight to registration";
    app->screenshot("register-panel.png");

    app->type("Canvas/RegisterPanel/Name", "Asha Rao");
    app->type("Canvas/RegisterPanel/Mobile", "9123456780");
    app->type("Canvas/RegisterPanel/Password", "open sesame & co");
    app->tap("Canvas/RegisterPanel/RegisterButton");
    // The record ID is filled in when the reply to the code request is handled. The panel alone
    // would be too weak a sign, as it opens before that reply.
    ASSERT_TRUE(app->settle([&] { return !otp()->otpRecordID.empty(); })) << app->logs.texts().size();
    EXPECT_TRUE(app->shown("Canvas/OTP/OTPPanel"));
    EXPECT_FALSE(otp()->resendButton->interactable);
    app->screenshot("otp-panel.png");

    // A wrong code first: the panel stays for another try.
    const std::string code = backend->lastCode("9123456780");
    // Makes sure that a code was really sent before it is used; the wrong code below is built to
    // the same length.
    ASSERT_EQ(code.size(), 6u);
    // The wrong code must never equal the real one by chance: 482913 is answered with 000000, and
    // a real 000000 with 111111.
    app->type("Canvas/OTP/OTPPanel/Card/Code", code == "000000" ? "111111" : "000000");
    app->tap("Canvas/OTP/OTPPanel/Card/VerifyButton");
    ASSERT_TRUE(app->settle([&] { return !app->messageBox().second.empty(); }));
    EXPECT_EQ(app->messageBox(),
              (std::pair<std::string, std::string>{"Error", "That code is not right. Please try again."}));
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
    // Goes through everything logged since the launch, the refused attempt included. Only the part
    // of the password before the ampersand is searched for, so a line that escapes or cuts the
    // text there is caught as well.
    for (const auto& line : app->logs.texts()) {
        EXPECT_EQ(line.find(code), std::string::npos) << "the code is never logged";
        EXPECT_EQ(line.find("open sesame"), std::string::npos) << "nor the password";
    }
}

// Covers the way back from the code panel: a mistyped number is shown to the player, corrected in
// the form and used for a second code, with which the registration is completed.
TEST_F(AccountFlow, TheCodePanelSaysWhereTheCodeWentAndGoesBackToMendTheNumber) {
    app->launch();
    ASSERT_TRUE(app->settle([&] { return app->shown("Canvas/RegisterPanel"); }));
    fillRegistration("Ravi", "9123456708", "ravi's pass"); // the last two digits swapped
    app->tap("Canvas/RegisterPanel/RegisterButton");
    ASSERT_TRUE(app->settle([&] { return app->shown("Canvas/OTP/OTPPanel"); }));
    // The panel shows 9123456708 with the country code and in two groups of five digits. Searching
    // for the number and not comparing the whole text leaves the wording around it free to change.
    EXPECT_NE(app->text(std::string(kCode) + "Info").find("+91 91234 56708"), std::string::npos)
        << app->text(std::string(kCode) + "Info");

    // Back to the form, which keeps what was typed; the number mended, the code goes to it.
    app->tap(std::string(kCode) + "ChangeNumber");
    // Checked without settling: the tap itself switches the panels, with no reply to wait for.
    EXPECT_FALSE(app->shown("Canvas/OTP/OTPPanel"));
    ASSERT_TRUE(app->shown("Canvas/RegisterPanel"));
    EXPECT_EQ(field("Canvas/RegisterPanel/Name"), "Ravi");
    app->type("Canvas/RegisterPanel/Mobile", "9123456780");
    app->tap("Canvas/RegisterPanel/RegisterButton");
    ASSERT_TRUE(app->settle([&] { return !otp()->otpRecordID.empty(); }));
    EXPECT_NE(app->text(std::string(kCode) + "Info").find("+91 91234 56780"), std::string::npos);
    // The code is looked up by the corrected number, so one sent to the mistyped number cannot
    // stand in for it.
    app->type(std::string(kCode) + "Code", backend->lastCode("9123456780"));
    app->tap(std::string(kCode) + "VerifyButton");
    ASSERT_TRUE(app->reachScene("Lobby"));
    EXPECT_EQ(app->gm().match().CurrentUser->Mobile, "9123456780");
}

// Holds the app in the short time between opening the code panel and handling the reply that
// brings the record ID. A tap on Verify in that time must be remembered and carried out later, not
// lost or refused.
TEST_F(AccountFlow, VerifyTappedBeforeTheCodeRequestIsAnsweredWaitsWithASpinnerThenGoesOn) {
    app->launch();
    ASSERT_TRUE(app->settle([&] { return app->shown("Canvas/RegisterPanel"); }));
    fillRegistration("Meera", "9123456781", "meera's pass");
    app->tap("Canvas/RegisterPanel/RegisterButton");
    // The panel opens in the frame that asks for the code; the reply is handled in a later one.
    ASSERT_TRUE(app->settle([&] { return app->shown("Canvas/OTP/OTPPanel"); }));
    // The condition the whole test rests on: with the ID already there, Verify would go straight
    // on and the waiting state would never be seen.
    ASSERT_TRUE(otp()->otpRecordID.empty());
    // The text message arrives first, and the player is quick.
    ASSERT_TRUE(test::eventually([&] { return !backend->lastCode("9123456781").empty(); }));
    app->type(std::string(kCode) + "Code", backend->lastCode("9123456781"));
    app->tap(std::string(kCode) + "VerifyButton");
    EXPECT_TRUE(app->shown(std::string(kCode) + "VerifyButton/Waiting"));
    app->screenshot("otp-verify-waiting.png");
    // There is no second tap: while this waits, the reply arrives and the verification that was
    // held back goes out by itself.
    ASSERT_TRUE(app->reachScene("Lobby"));
    EXPECT_EQ(app->gm().match().CurrentUser->Name, "Meera");
}

// The account is made directly at the backend, so the app starts without a token and has to log in
// through the panel. After the refusal the same panel must accept the right password.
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
    // The expected wording is taken from the backend by making a second wrong login there, so the
    // test holds no copy of the text and checks that the app passes it on unchanged.
    const auto refused = backend->action("LOGIN", {{"mobile", account.mobile}, {"password", "wrong again"}});
    EXPECT_EQ(app->messageBox().first, "Error");
    EXPECT_EQ(app->messageBox().second, refused["message"].get<std::string>());
    // The loading cover has to go after a refusal too, or the player could not try again.
    EXPECT_FALSE(app->shown("Canvas/LoginLoading"));
    app->screenshot("login-error.png");

    lobby::MessagePanel::getInstance()->hidePanel();
    // Only the password is typed again; the number must still be in its field for this login to
    // succeed.
    app->type("Canvas/LoginPanel/Password", "right one");
    app->tap("Canvas/LoginPanel/LoginButton");
    EXPECT_TRUE(app->reachScene("Lobby"));
}

// Takes the password change through its three outcomes: refused by the app itself, refused by the
// backend, and accepted. Only the last one may end the login.
TEST_F(AccountFlow, APasswordChangeAsksForTheCurrentOneKeepsThePreferencesAndReturnsToLogin) {
    auto account = launchLoggedIn();
    ASSERT_TRUE(app->reachScene("Lobby"));
    // Two preferences set away from the login itself, as markers: they are read again after the
    // change to show that only the token was removed.
    app->gm().Sound(true);
    app->prefs().setString(board::ComputerLevelKey, "Hard");
    app->tap("Canvas/TopBar/Menu");
    app->tap("Canvas/MenuPanel/Card/ChangePassword");
    const std::string card = "Canvas/ChangePasswordPanel/Card/";
    // Fills all three fields every time, so nothing typed for one case is left over in the next.
    auto fill = [&](const std::string& current, const std::string& password, const std::string& again) {
        app->type(card + "Current", current);
        app->type(card + "Password", password);
        app->type(card + "Confirm", again);
        app->tap(card + "Send");
    };
    // Told on the phone, without asking the backend.
    struct Case {
        const char *current, *password, *again, *message;
    } told[] = {
        {"", "brand new", "brand new", "Enter your current password."},
        {"pass word", "", "", "Enter your new password."},
        {"pass word", "brand new", "brand neW", "The new passwords do not match."},
        {"pass word", "short", "short", "The new password needs at least 6 characters."},
    };
    // The rows also fix the order and the limits of the checks. An empty new password is reported
    // as missing although it is too short as well, "brand neW" differs by the case of one letter,
    // and "short" has five characters, one below the minimum. The message is compared right after
    // the tap, since no request is involved.
    for (const Case& c : told) {
        fill(c.current, c.password, c.again);
        EXPECT_EQ(app->messageBox(), (std::pair<std::string, std::string>{"Error", c.message})) << c.message;
        closeMessage();
    }
    app->screenshot("change-password.png");
    // The backend checks the current password: a login token alone does not change it.
    fill("not my pass", "brand new", "brand new");
    // Here the input passes the app's own checks, so the answer comes from the backend and has to
    // be waited for. The refusal must leave the player in the lobby with the loading sign gone.
    ASSERT_TRUE(app->settle([&] { return !app->messageBox().second.empty(); }));
    EXPECT_EQ(app->messageBox(),
              (std::pair<std::string, std::string>{"Error", "Your current password is not correct."}));
    EXPECT_FALSE(app->shown(card + "Loading"));
    EXPECT_EQ(app->engine.activeSceneName(), "Lobby");
    closeMessage();

    fill("pass word", "brand new", "brand new");
    // Success logs the player out: the app returns to the Register scene with the token emptied
    // and the number already filled in, so only the new password is typed below.
    ASSERT_TRUE(backOnLoginWith({"Success", "Your password has been changed. Log in with your new password."}));
    app->screenshot("password-changed.png");
    EXPECT_TRUE(app->gm().Sound()) << "every preference stays";
    EXPECT_EQ(app->prefs().getString(board::ComputerLevelKey), "Hard");
    EXPECT_EQ(app->prefs().getString("TOKEN"), "");
    EXPECT_EQ(field("Canvas/LoginPanel/Mobile"), account.mobile);
    closeMessage();
    app->type("Canvas/LoginPanel/Password", "brand new");
    app->tap("Canvas/LoginPanel/LoginButton");
    ASSERT_TRUE(app->reachScene("Lobby"));
    EXPECT_EQ(app->gm().match().CurrentUser->ID, account.id);
}

// Follows the reset from the login panel through the code panel that registration uses too. Here a
// right code leads to the step for a new password and not to the lobby.
TEST_F(AccountFlow, AForgottenPasswordIsResetByATextedCodeAndTheNewOneLogsIn) {
    auto account = backend->registerUser("9000012399", "long forgotten");
    app->launch();
    ASSERT_TRUE(app->settle([&] { return app->shown("Canvas/RegisterPanel"); }));
    app->tap("Canvas/RegisterPanel/ShowLogin");
    app->type("Canvas/LoginPanel/Mobile", account.mobile);
    app->tap("Canvas/LoginPanel/ForgotPassword");
    ASSERT_TRUE(app->shown("Canvas/ForgotPanel"));
    EXPECT_FALSE(app->shown("Canvas/LoginPanel"));
    // The number typed on the login panel is carried over, so the player does not enter it twice.
    EXPECT_EQ(field("Canvas/ForgotPanel/NumberStep/Mobile"), account.mobile);
    app->screenshot("forgot-password.png");
    app->tap("Canvas/ForgotPanel/NumberStep/SendCode");
    ASSERT_TRUE(app->settle([&] { return !otp()->otpRecordID.empty(); }));
    EXPECT_NE(app->text(std::string(kCode) + "Info").find("+91 90000 12399"), std::string::npos);
    app->type(std::string(kCode) + "Code", backend->lastCode(account.mobile));
    app->tap(std::string(kCode) + "VerifyButton");
    ASSERT_TRUE(app->settle([&] { return app->shown("Canvas/ForgotPanel/PasswordStep"); }));
    EXPECT_FALSE(app->shown("Canvas/OTP/OTPPanel"));
    app->screenshot("forgot-password-new.png");

    const std::string step = "Canvas/ForgotPanel/PasswordStep/";
    app->type(step + "Password", "fresh start");
    // Differs from the password only in the capital S, so the comparison has to respect case. The
    // answer comes at once, and only the confirmation is typed again afterwards.
    app->type(step + "Confirm", "fresh Start");
    app->tap(step + "SetPassword");
    EXPECT_EQ(app->messageBox(), (std::pair<std::string, std::string>{"Error", "The new passwords do not match."}));
    closeMessage();
    app->type(step + "Confirm", "fresh start");
    app->tap(step + "SetPassword");
    // Waits for the panel and the message together, because either alone could be seen before the
    // other is in place.
    ASSERT_TRUE(app->settle([&] { return app->shown("Canvas/LoginPanel") && !app->messageBox().second.empty(); }));
    EXPECT_EQ(app->messageBox(), (std::pair<std::string, std::string>{
                                     "Success", "Your password has been reset. Log in with your new password."}));
    // This token was issued at registration, before the reset. Asking the backend with it directly
    // shows that the reset ends earlier logins there, and not just in this app.
    EXPECT_EQ(backend->action("USER_INFO", {{"token", account.token}}, account.token)["status"], "NOT_VALID")
        << "the old logins end";
    closeMessage();
    EXPECT_EQ(field("Canvas/LoginPanel/Mobile"), account.mobile);
    app->type("Canvas/LoginPanel/Password", "fresh start");
    app->tap("Canvas/LoginPanel/LoginButton");
    ASSERT_TRUE(app->reachScene("Lobby"));
    EXPECT_EQ(app->gm().match().CurrentUser->ID, account.id);
    for (const auto& line : app->logs.texts()) EXPECT_EQ(line.find("fresh start"), std::string::npos);
}

// The greetings are remembered in the preferences, through a log-out, per account in the lobby.
TEST_F(AccountFlow, AFirstVisitIsWelcomedAndEveryLaterOneWelcomedBack) {
    namespace texts = core::texts;
    // Both accounts are made at the backend, so the app's preferences know neither of them at the
    // start. The login title depends on whether anyone has played on the device, the lobby
    // greeting on whether this account has.
    auto asha = backend->registerUser("9000012361", "asha's word");
    auto ravi = backend->registerUser("9000012362", "ravi's word");
    const std::string greeting = "Canvas/TopBar/Welcome", title = "Canvas/LoginPanel/Title";
    const auto logIn = [&](const test::BackendProcess::Account& who) {
        app->type("Canvas/LoginPanel/Mobile", who.mobile);
        app->type("Canvas/LoginPanel/Password", who.password);
        app->tap("Canvas/LoginPanel/LoginButton");
        return app->reachScene("Lobby");
    };
    // Logs out without the question in the settings, then waits for the login panel so that
    // `logIn` can type into it straight away.
    const auto logOut = [&] {
        app->gm().logOut();
        return app->reachScene("Register") && app->settle([&] { return app->shown("Canvas/LoginPanel"); });
    };
    app->launch();
    ASSERT_TRUE(app->settle([&] { return app->shown("Canvas/RegisterPanel"); }));
    app->tap("Canvas/RegisterPanel/ShowLogin");
    EXPECT_EQ(app->text(title), texts::login::Welcome) << "nobody has played on this device yet";

    ASSERT_TRUE(logIn(asha));
    EXPECT_EQ(app->text(greeting), texts::lobby::Welcome);
    // Enters the lobby a second time without logging out. The frame of zero length lets the new
    // scene set its greeting before it is read, without any time passing.
    app->engine.loadSceneNow("Lobby");
    app->engine.frame(0);
    EXPECT_EQ(app->text(greeting), texts::lobby::WelcomeBack);

    ASSERT_TRUE(logOut());
    EXPECT_EQ(app->text(title), texts::login::WelcomeBack);
    ASSERT_TRUE(logIn(ravi));
    EXPECT_EQ(app->text(greeting), texts::lobby::Welcome) << "a new account on a known device";
    ASSERT_TRUE(logOut());
    // Ravi has played in between, so this holds only if the visits are remembered for each account
    // and not just for the last one.
    ASSERT_TRUE(logIn(asha));
    EXPECT_EQ(app->text(greeting), texts::lobby::WelcomeBack);
}

// Tries both answers to the question: Cancel must change nothing, and Confirm must remove the
// token and show the login panel, not the registration.
TEST_F(AccountFlow, LogOutAsksFirstAndLandsOnTheLoginPanel) {
    launchLoggedIn();
    ASSERT_TRUE(app->reachScene("Lobby"));
    app->tap("Canvas/TopBar/Menu");
    app->tap("Canvas/MenuPanel/Card/Settings");
    app->tap("Canvas/SettingPanel/Card/LogOut");
    ASSERT_TRUE(app->shown("Canvas/SettingPanel/LogOutQuestion"));
    app->screenshot("logout-question.png");
    app->tap("Canvas/SettingPanel/LogOutQuestion/Card/Cancel");
    EXPECT_FALSE(app->shown("Canvas/SettingPanel/LogOutQuestion"));
    // Gives a log-out wrongly started by Cancel some time to show itself; checked at once, the
    // scene would still be the lobby either way.
    app->engine.advance(0.1);
    EXPECT_EQ(app->engine.activeSceneName(), "Lobby");
    EXPECT_FALSE(app->prefs().getString("TOKEN").empty()) << "still logged in";

    app->tap("Canvas/SettingPanel/Card/LogOut");
    app->tap("Canvas/SettingPanel/LogOutQuestion/Card/Confirm");
    ASSERT_TRUE(app->reachScene("Register"));
    ASSERT_TRUE(app->settle([&] { return app->shown("Canvas/LoginPanel"); }));
    EXPECT_FALSE(app->shown("Canvas/RegisterPanel"));
    EXPECT_EQ(app->prefs().getString("TOKEN"), "");
}

// The counterpart to a password change made in the app: when the backend no longer accepts the
// token, the preferences are cleared as a whole and the player starts again at registration.
TEST_F(AccountFlow, ARevokedTokenClearsTheStoreAndReturnsToRegistration) {
    auto account = launchLoggedIn();
    ASSERT_TRUE(app->reachScene("Lobby"));
    // A marker among the preferences. It reads false again below, which shows that more than the
    // token was cleared.
    app->gm().Vibration(true);
    // The password is changed elsewhere: every token of the user is revoked.
    ASSERT_EQ(backend->action("NEW_PASSWORD",
                              {{"mobile", account.mobile}, {"password", "elsewhere"}, {"old_password", "pass word"}},
                              account.token)["status"],
              "OK");
    // The app learns of the revoked token only when it next asks the backend, so the test makes it
    // ask now.
    app->gm().RefreshGameServer();
    ASSERT_TRUE(app->reachScene("Register"));
    EXPECT_TRUE(app->logs.contains("Delete Token"));
    EXPECT_FALSE(app->gm().Vibration());
    EXPECT_EQ(app->prefs().getString("TOKEN"), "");
    EXPECT_TRUE(app->settle([&] { return app->shown("Canvas/RegisterPanel"); }));
}

TEST_F(AccountFlow, TheServiceClosedShowsTheMaintenanceScreenWithTheReason) {
    // The service must be closed before the app starts. The reason is set second and is the value
    // the launch waits for, so that the app does not start on the earlier settings.
    configure("game_constrains.game_running", "0");
    configure("game_constrains.stop_reason", "Back at noon with new tables.");
    launchLoggedIn([](const nlohmann::json& d) {
        return d.value("/game_constrains/stop_reason"_json_pointer, "") == "Back at noon with new tables.";
    });
    // What is streamed after the assertion is evaluated only if it fails, so the app's lines and
    // the backend's log are gathered just for that case.
    ASSERT_TRUE(app->reachScene("MaintainaceScene")) << app->engine.activeSceneName() << "\n"
                                                     << [&] {
                                                            std::string all;
                                                            for (auto& t : app->logs.texts()) all += t + "\n";
                                                            return all + backend->log();
                                                        }();
    ASSERT_TRUE(app->settle([&] {
        // The scene can be active before its text is filled in, so a missing object counts as not
        // yet ready and the wait goes on.
        auto* t = app->engine.findByPath("Canvas/Card/Detail");
        return t && t->getComponent<ui::Text>()->text == "Back at noon with new tables.";
    }));
    app->screenshot("maintenance.png");

    configure("game_constrains.game_running", "1");
    app->tap("Canvas/Card/Retry");
    EXPECT_TRUE(app->reachScene("Lobby")) << "a successful refresh leads on through LobiScene";
}

TEST_F(AccountFlow, AForcedUpdateShowsTheUpdateScreen) {
    // Both settings are made before the launch, and the version, set second, is the one waited
    // for. While the service does not show it the lookup gives an empty string, which keeps the
    // polling going.
    configure("FORCE_UPDATE", "1");
    configure("game_constrains.app_version", "2.5");
    launchLoggedIn(
        [](const nlohmann::json& d) { return d.value("/game_constrains/app_version"_json_pointer, "") == "2.5"; });
    ASSERT_TRUE(app->reachScene("NewGameVersion"));
}

// Leaves the lobby for another scene before the backend stops, so the move to the offline screen
// is shown to work from there. The loss is noticed through the refresh, whose request can no
// longer be answered.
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
