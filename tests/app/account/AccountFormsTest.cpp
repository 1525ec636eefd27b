// The registration form's checks, the one-time-password countdown on the hand clock, the avatar
// chooser, and what the forms send.
#include "AppHarness.h"
#include "RecordingServer.h"
#include "account/OTPManager.h"
#include "account/Register.h"
#include "core/Texts.h"
#include "platform/http/HttpClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "protocol/FormCodec.h"

namespace talvine::testing {
namespace {

// Drives the register, login, code and avatar panels through automation commands and compares what
// the player sees with what a loopback server receives. SetUp launches the app, waits for the
// register panel and empties the usage list, so a test sees only its own actions. Taps and typing
// start the work, settle runs frames until a reply has had its effect, and the decoded request
// bodies are then checked by position. The server has to outlive the app that talks to it, so
// TearDown destroys the app first.
struct AccountForms : ::testing::Test {
    // Replies are given out in request order. For a registration they answer the check for an
    // existing number, the first code request and the resend. In a login test the first one
    // answers the login instead, which is where its "not registered" comes from.
    RecordingServer server{{{200, R"({"status":"NOT_OK","message":"not registered"})"},
                            {200, R"({"status":"OK","data":["rec-1"]})"},
                            {200, R"({"status":"OK","data":["rec-2"]})"}}};
    std::unique_ptr<AppHarness> app;

    void SetUp() override {
        app = std::make_unique<AppHarness>(server.url(), "k3y", AppHarness::scratch("forms"));
        app->recordUsage = true;
        app->launch();
        ASSERT_TRUE(app->settle([&] { return app->shown("Canvas/RegisterPanel"); }));
        app->usage.clear(); // "Open App"
    }
    void TearDown() override { app.reset(); }
    std::vector<std::string>& usage() { return app->usage; }
    // Looked up afresh on each call and dereferenced unchecked, so the scene holding Canvas/OTP
    // must be loaded.
    account::OTPManager& otp() { return *app->engine.findByPath("Canvas/OTP")->getComponent<account::OTPManager>(); }
    std::string timer() { return otp().Timer->text; }
    // Typing replaces what a field held. The form check test depends on this: its last row types
    // an empty password over the "pw" of the row before.
    void fill(const std::string& name, const std::string& mobile, const std::string& password) {
        app->type("Canvas/RegisterPanel/Name", name);
        app->type("Canvas/RegisterPanel/Mobile", mobile);
        app->type("Canvas/RegisterPanel/Password", password);
    }
};

TEST_F(AccountForms, TheFormIsCheckedInOrderBeforeAnythingIsSent) {
    namespace texts = core::texts::formChecks;
    // The blank first row shows that the name is checked before the other two fields. The mobile
    // numbers of nine and eleven digits sit on either side of the accepted ten.
    struct Case {
        const char *name, *mobile, *password, *message;
    } cases[] = {
        {"", "", "", texts::EnterName},
        {"Asha", "", "pw", texts::EnterMobile},
        {"Asha", "912345678", "pw", texts::TenDigits},
        {"Asha", "91234567801", "pw", texts::TenDigits},
        {"Asha", "9123456780", "", texts::EnterPassword},
    };
    for (auto& c : cases) {
        fill(c.name, c.mobile, c.password);
        app->tap("Canvas/RegisterPanel/RegisterButton");
        EXPECT_EQ(app->messageBox(), (std::pair<std::string, std::string>{"Error", c.message})) << c.message;
        // Two rows in a row expect the ten-digit message. If the box stayed open, the second could
        // pass on the message left by the first.
        lobby::MessagePanel::getInstance()->hidePanel();
    }
    // The predicate never holds, so this simply runs frames for 0.1 s of real time, giving a
    // request sent by mistake the chance to reach the server.
    app->settle([] { return false; }, 0.1);
    EXPECT_TRUE(server.bodies().empty());
    EXPECT_TRUE(usage().empty());
}

TEST_F(AccountForms, ANewNumberGetsACodeWithACountdownBeforeResend) {
    fill("Asha", "9123456780", "pw");
    app->tap("Canvas/RegisterPanel/RegisterButton");
    ASSERT_TRUE(app->settle([&] { return app->shown("Canvas/OTP/OTPPanel"); }));
    EXPECT_EQ(usage(), (std::vector<std::string>{"Register ", "OTP Waiting"}));
    EXPECT_EQ(timer(), "Resend code in 30 s");
    EXPECT_FALSE(otp().resendButton->interactable);
    EXPECT_EQ(app->sprite("Canvas/OTP/OTPPanel/Card/ResendButton"), "images/button-grey");

    // The code request carries the registration record.
    ASSERT_TRUE(app->settle([&] { return server.bodies().size() >= 2; }));
    // Body 0 is the check for an existing number, so body 1 is the code request.
    auto fields = *protocol::formDecode(server.bodies()[1]);
    EXPECT_EQ(fields[0].second, "OTP");
    EXPECT_EQ(fields[1], (std::pair<std::string, std::string>{"mobile", "9123456780"}));
    EXPECT_EQ(fields[2], (std::pair<std::string, std::string>{"type", "SIGN_UP"}));
    EXPECT_EQ(fields[3], (std::pair<std::string, std::string>{"description", "Asha want to sign up"}));
    EXPECT_EQ(fields[4], (std::pair<std::string, std::string>{"paytm", ""}));
    // The chooser was not opened here, so the record carries the default picture, by its bare name
    // without the "Avatar/" folder of the sprite.
    EXPECT_EQ(nlohmann::json::parse(fields[5].second)["image"], "Avatar (6)");
    // The server records a body before the app has handled the reply, so the body count alone does
    // not prove that the record id has been stored.
    ASSERT_TRUE(app->settle([&] { return otp().otpRecordID == "rec-1"; }));

    // The rest of the countdown on the hand clock alone.
    const double start = app->engine.time();
    // Moves to an offset from start rather than by an amount, so calls do not add up: at(29.0)
    // after at(1.0) advances 28 s, and at(30.0) one more.
    auto at = [&](double seconds) { app->engine.advance(start + seconds - app->engine.time()); };
    at(1.0);
    EXPECT_EQ(timer(), "Resend code in 29 s");
    at(29.0);
    EXPECT_EQ(timer(), "Resend code in 1 s");
    EXPECT_FALSE(otp().resendButton->interactable);
    at(30.0);
    EXPECT_EQ(timer(), "Resend code");
    EXPECT_TRUE(otp().resendButton->interactable);
    EXPECT_EQ(app->sprite("Canvas/OTP/OTPPanel/Card/ResendButton"), "images/button-orange");

    // Verify before the new code's reply waits for it, then checks the code against the new record.
    const std::size_t sent = server.bodies().size();
    app->tap("Canvas/OTP/OTPPanel/Card/ResendButton");
    EXPECT_EQ(timer(), "Resend code in 30 s") << "the countdown starts again";
    // The old id is dropped at once, so a code entered now cannot be checked against rec-1.
    EXPECT_EQ(otp().otpRecordID, "");
    app->type("Canvas/OTP/OTPPanel/Card/Code", "123456");
    app->tap("Canvas/OTP/OTPPanel/Card/VerifyButton");
    EXPECT_TRUE(app->shown("Canvas/OTP/OTPPanel/Card/VerifyButton/Waiting"));
    EXPECT_FALSE(otp().verifyButton->interactable) << "one check at a time";
    // No settle ran between the resend and the tap on Verify, so both requests are awaited
    // together. The verification can name rec-2 only if it was held until the resend's reply came.
    ASSERT_TRUE(app->settle([&] { return server.bodies().size() >= sent + 2; }));
    EXPECT_EQ(protocol::formDecode(server.bodies()[sent])->at(0).second, "OTP");
    auto verify = *protocol::formDecode(server.bodies()[sent + 1]);
    EXPECT_EQ(verify[0].second, "VERIFY_OTP");
    EXPECT_EQ(verify[1], (std::pair<std::string, std::string>{"record", "rec-2"}));
    EXPECT_EQ(verify[2], (std::pair<std::string, std::string>{"otp", "123456"}));
}

TEST_F(AccountForms, VerifyWithoutACodeSaysSoAndSendsNothing) {
    fill("Asha", "9123456780", "pw");
    app->tap("Canvas/RegisterPanel/RegisterButton");
    // Waiting for the record leaves the empty code field as the only reason for Verify to stop.
    ASSERT_TRUE(app->settle([&] { return otp().otpRecordID == "rec-1"; }));
    const std::size_t sent = server.bodies().size();
    app->tap("Canvas/OTP/OTPPanel/Card/VerifyButton");
    EXPECT_EQ(app->messageBox(), (std::pair<std::string, std::string>{"Error", "Enter the code we sent you."}));
    app->settle([] { return false; }, 0.1);
    EXPECT_EQ(server.bodies().size(), sent);
}

// The backend refuses to send a code: the player is told why and is back on the form.
TEST(CodeRequest, ARefusalSaysWhyAndLeavesThePanel) {
    // The first reply lets the registration go on to the code request, and the second refuses that
    // request. The fixture's replies would grant it, so this test brings its own server.
    RecordingServer server{
        {{200, R"({"status":"NOT_OK","message":"not registered"})"},
         {200, R"({"status":"NOT_OK","message":"Too many codes were requested for this number."})"}}};
    AppHarness app(server.url(), "k3y", AppHarness::scratch("refused-code"));
    app.recordUsage = true;
    app.launch();
    ASSERT_TRUE(app.settle([&] { return app.shown("Canvas/RegisterPanel"); }));
    app.type("Canvas/RegisterPanel/Name", "Asha");
    app.type("Canvas/RegisterPanel/Mobile", "9123456780");
    app.type("Canvas/RegisterPanel/Password", "pw");
    app.tap("Canvas/RegisterPanel/RegisterButton");
    ASSERT_TRUE(app.settle([&] { return !app.messageBox().second.empty(); }));
    EXPECT_EQ(app.messageBox(),
              (std::pair<std::string, std::string>{"Error", "Too many codes were requested for this number."}));
    EXPECT_FALSE(app.shown("Canvas/OTP/OTPPanel"));
    EXPECT_TRUE(app.shown("Canvas/RegisterPanel"));
}

TEST_F(AccountForms, TheChosenAvatarGoesIntoTheRecord) {
    app->tap("Canvas/RegisterPanel/Avatar");
    ASSERT_TRUE(app->shown("Canvas/AvatarPage"));
    app->engine.advance(0.02);
    auto* pick = app->engine.findByPath("Canvas/AvatarPage/Card/Avatars/Avatar (17)");
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->getComponent<ui::Image>()->spriteName(), "Avatar/Avatar (17)");
    app->screenshot("avatar-chooser.png");
    app->tap("Canvas/AvatarPage/Card/Avatars/Avatar (17)");
    EXPECT_FALSE(app->shown("Canvas/AvatarPage"));
    // The component keeps the bare name while the sprite has the folder in front. The record must
    // use the bare name, and it is read directly here, without sending a request.
    auto& reg = *app->engine.findByPath("Canvas/RegisterPanel")->getComponent<account::Register>();
    EXPECT_EQ(reg.AvatarName, "Avatar (17)");
    EXPECT_EQ(reg.AatarImage->spriteName(), "Avatar/Avatar (17)");
    EXPECT_EQ(nlohmann::json::parse(reg.getJSONRecord())["image"], "Avatar (17)");
}

TEST_F(AccountForms, FieldsSendWhatWasTypedAndSayWhenTheyAreFull) {
    app->tap("Canvas/RegisterPanel/ShowLogin");
    app->type("Canvas/LoginPanel/Mobile", "+91 98765-43210"); // pasted as written down: the digits go in
    app->type("Canvas/LoginPanel/Password", "pässwörd +%");
    app->tap("Canvas/LoginPanel/LoginButton");
    ASSERT_TRUE(app->settle([&] { return !app->messageBox().second.empty(); }));
    auto login = *protocol::formDecode(server.bodies().at(0));
    // The plus sign, space and hyphen are dropped and the country code stays, which leaves twelve
    // digits.
    EXPECT_EQ(login[1], (std::pair<std::string, std::string>{"mobile", "919876543210"}));
    EXPECT_EQ(login[2], (std::pair<std::string, std::string>{"password", "pässwörd +%"}));
    lobby::MessagePanel::getInstance()->hidePanel();

    // A full field takes no more and says why, under itself.
    app->type("Canvas/LoginPanel/Mobile", "9198765432107777");
    // Sixteen digits were typed and fifteen are kept. The closing quote in the searched text
    // matters: without it, a field holding all sixteen would match too.
    auto dump = app->send({{"cmd", "dump"}}).dump();
    EXPECT_NE(dump.find("\"text\":\"919876543210777\""), std::string::npos);
    EXPECT_NE(dump.find(core::texts::fields::mobileLimit(15)), std::string::npos);

    // Ten digits pass the length check; the number goes out as typed.
    app->tap("Canvas/LoginPanel/ShowRegister");
    fill("Asha", "0123456789", "pw");
    app->tap("Canvas/RegisterPanel/RegisterButton");
    ASSERT_TRUE(app->settle([&] { return server.bodies().size() == 2; }));
    auto userExist = *protocol::formDecode(server.bodies().at(1));
    EXPECT_EQ(userExist[0].second, "USER_EXIST");
    // The leading zero survives because the number travels as text.
    EXPECT_EQ(userExist[1], (std::pair<std::string, std::string>{"mobile", "0123456789"}));
}

TEST_F(AccountForms, ALoginWithEmptyFieldsStillAsksTheBackend) {
    app->tap("Canvas/RegisterPanel/ShowLogin");
    app->tap("Canvas/LoginPanel/LoginButton");
    // Checked straight after the tap, before settle can bring in the reply that takes the loading
    // panel down.
    EXPECT_TRUE(app->shown("Canvas/LoginLoading"));
    ASSERT_TRUE(app->settle([&] { return !app->messageBox().second.empty(); }));
    EXPECT_EQ(app->messageBox().second, "not registered");
    EXPECT_FALSE(app->shown("Canvas/LoginLoading"));
    auto fields = *protocol::formDecode(server.bodies().at(0));
    EXPECT_EQ(fields[0].second, "LOGIN");
    EXPECT_EQ(fields[1], (std::pair<std::string, std::string>{"mobile", ""}));
    EXPECT_EQ(fields[2], (std::pair<std::string, std::string>{"password", ""}));
    EXPECT_EQ(usage(), std::vector<std::string>{"Login "});
}

} // namespace
} // namespace talvine::testing
