// The Google login over scripted sign-in and authentication services: the line the card shows at
// each end, and what reaches the backend.
#include "account/GoogleLoginScript.h"

#include "AppHarness.h"
#include "RecordingServer.h"
#include "platform/http/HttpClient.h"
#include "platform/ui/Text.h"
#include "protocol/FormCodec.h"

namespace talvine::testing {
namespace {

struct ScriptedSignIn : signin::SignInSdk {
    signin::SignInResult next;
    signin::SignInConfiguration configured;
    int signOuts = 0;
    void configure(const signin::SignInConfiguration& c) override { configured = c; }
    // The result is copied into the thread, so a later change to `next` cannot reach a sign-in
    // under way. The join means SignIn returns only after `done` has run, so `done` must not wait
    // for the calling thread.
    void SignIn(Completion done) override {
        // Completes on another thread, as the real service does.
        std::thread([done, r = next] { done(r); }).join();
    }
    void SignInSilently(Completion done) override { SignIn(std::move(done)); }
    void SignOut() override { ++signOuts; }
    void Disconnect() override {}
};

struct ScriptedAuth : signin::AuthService {
    signin::DependencyStatus status = signin::DependencyStatus::Available;
    signin::AuthResult result{true, false, 0, ""};
    std::string seenToken;
    void CheckAuthDependencies(std::function<void(bool, signin::DependencyStatus, std::string)> done) override {
        done(true, status, "");
    }
    // The token is kept before the answer is given, so an empty seenToken proves that the
    // credential step was not reached.
    void SignInWithGoogleIdToken(const std::string& idToken, std::function<void(signin::AuthResult)> done) override {
        seenToken = idToken;
        done(result);
    }
};

struct GoogleLogin : ::testing::Test {
    // With one reply in the list the server's index stays at min(n, 0) = 0, so each request gets
    // this refusal, however many come before the login.
    RecordingServer server{{{200, R"({"status":"NOT_OK","message":"Google login is not set up on this server."})"}}};
    std::shared_ptr<ScriptedSignIn> sdk = std::make_shared<ScriptedSignIn>();
    std::shared_ptr<ScriptedAuth> auth = std::make_shared<ScriptedAuth>();
    std::unique_ptr<AppHarness> app;

    void SetUp() override {
        app = std::make_unique<AppHarness>(server.url(), "k3y", AppHarness::scratch("google"));
        app->recordUsage = true;
        // Both services are in place before openLogin launches the app. The fixture keeps its own
        // pointers, so a test can rewrite the script between two presses.
        app->engine.services().provide<signin::SignInSdk>(sdk);
        app->engine.services().provide<signin::AuthService>(auth);
    }
    void TearDown() override { app.reset(); }
    void openLogin() {
        app->launch();
        ASSERT_TRUE(app->settle([&] { return app->shown("Canvas/RegisterPanel"); }));
        app->tap("Canvas/RegisterPanel/ShowLogin");
        app->engine.advance(0.02); // the dependency check completes on the main thread
    }
    std::string info() { return app->engine.findByPath("Canvas/LoginPanel/Info")->getComponent<ui::Text>()->text; }
    // The condition is never true, so settle runs for its whole limit and the completion from the
    // other thread gets its turn. Its false result is expected and therefore ignored.
    void pressGoogle() {
        app->tap("Canvas/LoginPanel/GoogleButton");
        app->settle([] { return false; }, 0.1);
    }
};

TEST_F(GoogleLogin, ASuccessfulSignInSendsTheAccountAndIdTokenAndShowsTheBackendsAnswer) {
    sdk->next.kind = signin::SignInResult::Kind::Succeeded;
    sdk->next.account = {"Asha Rao", "asha@example.org", "eyJ.secret.token"};
    openLogin();
    pressGoogle();
    EXPECT_EQ(info(), "Signed in with Google as Asha Rao.");
    EXPECT_TRUE(sdk->configured.requestEmail && sdk->configured.requestIdToken && !sdk->configured.useGameSignIn);
    EXPECT_EQ(auth->seenToken, "eyJ.secret.token");
    EXPECT_TRUE(app->gm().loginMethod().isGoogleLogin);
    // The sign-in line is there once pressGoogle returns, but the backend's answer takes a real
    // round trip, so it has to be waited for.
    ASSERT_TRUE(app->settle([&] { return !app->messageBox().second.empty(); }));
    EXPECT_EQ(app->messageBox().second, "Google login is not set up on this server.");
    EXPECT_TRUE(app->logs.contains("Email Section"));
    for (auto& line : app->logs.texts()) EXPECT_EQ(line.find("eyJ.secret.token"), std::string::npos);

    // Only the backend's answer decides; the request carried what it needs.
    const auto bodies = server.bodies();
    // Other requests may have been recorded too, so the login is found by the start of its body.
    // The search needs the one local copy, because bodies() returns a new vector on each call.
    auto login =
        std::find_if(bodies.begin(), bodies.end(), [](auto& b) { return b.rfind("TAG=LOGIN_GOOGLE", 0) == 0; });
    ASSERT_NE(login, bodies.end());
    // The fields are compared by position, so their order is part of what is checked; index 0 is
    // the TAG itself.
    auto fields = *protocol::formDecode(*login);
    EXPECT_EQ(fields[1], (std::pair<std::string, std::string>{"email", "asha@example.org"}));
    EXPECT_EQ(fields[2], (std::pair<std::string, std::string>{"name", "Asha Rao"}));
    EXPECT_EQ(fields[3], (std::pair<std::string, std::string>{"login_type", "1"}));
    EXPECT_EQ(fields[4], (std::pair<std::string, std::string>{"id_token", "eyJ.secret.token"}));

    // A later log-out also signs the Google account out.
    app->gm().logOut();
    EXPECT_EQ(sdk->signOuts, 1);
}

TEST_F(GoogleLogin, FailuresAndCancellationsAreToldInPlainWordsAndTheDetailsLogged) {
    struct Case {
        const char* name;
        std::function<void()> script;
        std::string shown;
        std::string logged; // the services' own words, for the developer
    } cases[] = {
        {"cancelled",
         [&] {
             sdk->next = {signin::SignInResult::Kind::Cancelled, {}, {}, ""};
         },
         "Sign-in was cancelled.", ""},
        {"failed with a cause",
         [&] {
             // Two causes are given along with a message, and the log must carry the first cause,
             // 12501. The next case has no causes, so there the message "boom" has to appear
             // instead.
             sdk->next = {signin::SignInResult::Kind::Failed, {}, {{12501, "user left"}, {7, "net"}}, "x"};
         },
         "Google sign-in did not work. Please try again.", "Google sign-in failed: 12501 user left"},
        {"failed without a cause",
         [&] {
             sdk->next = {signin::SignInResult::Kind::Failed, {}, {}, "boom"};
         },
         "Google sign-in did not work. Please try again.", "Google sign-in failed: boom"},
        {"credential refused",
         [&] {
             sdk->next = {signin::SignInResult::Kind::Succeeded, {"A", "a@example.org", "tok"}, {}, ""};
             // This refusal stays in the shared service after the case ends, so a case that needs
             // an accepted credential must come before it or set the result again.
             auth->result = {false, true, 17020, "network"};
         },
         "Your Google account could not be checked. Please try again.",
         "Google sign-in: the credential was refused: 17020 network"},
    };
    // The panel is opened once for all the cases, so each failure must also leave the button ready
    // for another try.
    openLogin();
    for (auto& c : cases) {
        c.script();
        pressGoogle();
        EXPECT_EQ(info(), c.shown) << c.name;
        if (!c.logged.empty()) {
            EXPECT_TRUE(app->logs.contains(c.logged)) << c.name;
        }
        if (c.shown == "Sign-in was cancelled.") app->screenshot("login-google-cancelled.png");
    }
    EXPECT_FALSE(app->gm().loginMethod().isGoogleLogin);
    for (auto& b : server.bodies()) EXPECT_NE(b.rfind("TAG=LOGIN_GOOGLE", 0), 0u) << "nothing reached the backend";
}

TEST_F(GoogleLogin, WithoutTheAuthenticationServiceTheLoginStopsAfterTheSignIn) {
    // Set before openLogin, because the dependency check has already reported by the time the
    // panel is open.
    auth->status = signin::DependencyStatus::UnavailableMissing;
    sdk->next = {signin::SignInResult::Kind::Succeeded, {"A", "a@example.org", "tok"}, {}, ""};
    openLogin();
    EXPECT_EQ(info(), "Google sign-in is not available on this device.");
    EXPECT_TRUE(app->logs.contains("Google sign-in: dependencies unavailable: UnavailableMissing"));
    pressGoogle();
    // The scripted sign-in succeeds with "tok", so a credential request would have left that text
    // here.
    EXPECT_EQ(auth->seenToken, "") << "no credential is made";
    EXPECT_FALSE(app->gm().loginMethod().isGoogleLogin);
}

} // namespace
} // namespace talvine::testing
