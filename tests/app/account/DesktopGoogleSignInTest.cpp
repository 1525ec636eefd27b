// The Google login on the desktop end to end: the app opens the backend's local issuer in a real
// headless Chromium, the person signs in there, the browser comes back to the app's loopback port,
// and the app logs in through "LOGIN_GOOGLE" with the ID token the issuer signed.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "AppHarness.h"
#include "BackendProcess.h"
#include "Eventually.h"
#include "HeadlessChromium.h"
#include "account/GoogleLoginScript.h"
#include "core/Texts.h"
#include "platform/desktop/signin/DesktopSignIn.h"
#include "platform/ui/Text.h"
#include "protocol/FormCodec.h"

namespace talvine::testing {
namespace {

using nlohmann::json;
// Runs the login against a real backend process that also serves the issuer's pages, with Chromium
// playing the person. SetUp starts the backend, writes its own address into its google settings
// and gives the app the same issuer and client id, which have to agree for a token to be accepted.
// In the browser tests startSignIn yields the address the app wants opened, the page is then
// answered or left alone, and the test waits for the login panel's text or the next scene. The
// last test does without the browser and speaks to the issuer and the backend over plain HTTP.
const std::string kClient = "talvine-desktop-test";

// Reads the whole file unchanged, in binary mode. A file that cannot be opened gives an empty
// string.
std::string fileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Decodes what follows the first question mark and returns the first field of that name. A missing
// query, an undecodable one and an absent field all give an empty string, so callers cannot tell
// these from an empty value.
std::string param(const std::string& url, const std::string& name) {
    const auto q = url.find('?');
    auto fields =
        protocol::formDecode(q == std::string::npos ? "" : url.substr(q + 1)).value_or(protocol::FormFields{});
    for (auto& [k, v] : fields)
        if (k == name) return v;
    return {};
}

struct DesktopGoogle : ::testing::Test {
    std::unique_ptr<test::BackendProcess> backend;
    std::unique_ptr<AppHarness> app;
    std::string issuer;

    void SetUp() override {
        // Skipping leaves SetUp here, but TearDown still runs; its resets do nothing on the empty
        // pointers.
        if (test::HeadlessChromium::browserPath().empty() || test::HeadlessChromium::driverPath().empty())
            GTEST_SKIP() << "chromium or chromedriver is not installed";
        backend = std::make_unique<test::BackendProcess>(json{{"google", {{"client_id", kClient}}}});
        // The port is known only once the process is up, so the issuer's address cannot be part of
        // this first configuration and is set by command below.
        issuer = "http://127.0.0.1:" + std::to_string(backend->port()) + "/issuer";
        configure("google.local_issuer", issuer);
        configure("google.issuer", issuer);
        // The key set for checking the ID tokens' signatures comes from the backend's own data
        // folder, so no outside key server is needed.
        configure("google.jwks_file", (backend->dataDir() / "local-issuer-jwks.json").string());
        app = std::make_unique<AppHarness>("http://127.0.0.1:" + std::to_string(backend->port()) + "/public/V0.5/",
                                           test::kApiKey, backend->dir() / "app", [&](settings::Settings& s) {
                                               s.googleIssuer = issuer;
                                               s.googleWebClientId = kClient;
                                           });
    }
    void TearDown() override {
        // The app goes first: its data folder lies inside the backend's folder, and it may still
        // be talking to the backend.
        app.reset();
        backend.reset();
    }
    // A failed assertion returns only from this helper. The caller carries on, with the test
    // already marked as failed.
    void configure(const std::string& key, const std::string& value) {
        ASSERT_EQ(backend->command({"config", "--data", backend->dataDir().string(), "set", key, value}), 0);
    }
    std::string info() { return app->text("Canvas/LoginPanel/Info"); }
    // Taps the Google button and returns the address the app asked the browser to open.
    std::string startSignIn() {
        // Counted before the tap so that an address from an earlier sign-in is not taken for the
        // new one: with one already opened, it waits for a second. If none comes, the test fails
        // and the result is empty.
        const std::size_t before = app->opened.size();
        app->tap("Canvas/LoginPanel/GoogleButton");
        EXPECT_TRUE(app->settleWithoutTime([&] { return app->opened.size() > before; }));
        return app->opened.size() > before ? app->opened.back() : std::string();
    }
    void openLoginPanel() {
        app->launch();
        ASSERT_TRUE(app->settle([&] { return app->shown("Canvas/RegisterPanel"); }));
        app->tap("Canvas/RegisterPanel/ShowLogin");
    }
    // The person's side: the issuer's page in the browser, signed in with a name and an e-mail.
    void signInAs(test::HeadlessChromium& web, const std::string& url, const std::string& name,
                  const std::string& email, const std::string& shot = "") {
        web.open(url);
        // Checked before typing, so that a page that did not load is reported as such and not as a
        // missing input field.
        ASSERT_FALSE(web.element("#signin").empty()) << "the issuer's page did not open";
        web.type("#name", name);
        web.type("#email", email);
        if (!shot.empty()) web.screenshot(std::filesystem::path(TALVINE_BIN_DIR) / ".." / "screenshots" / shot);
        web.click("#signin");
    }
};

TEST_F(DesktopGoogle, SigningInOnTheIssuersPageLogsInAndTheSameAccountComesBackAsTheSameUser) {
    openLoginPanel();
    test::HeadlessChromium web;
    ASSERT_TRUE(web.ready());
    const std::string url = startSignIn();
    ASSERT_EQ(url.rfind(issuer + "/authorize?", 0), 0u) << url;
    EXPECT_EQ(param(url, "client_id"), kClient);
    EXPECT_EQ(param(url, "code_challenge_method"), "S256");
    EXPECT_EQ(param(url, "redirect_uri").rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_FALSE(param(url, "state").empty());

    std::filesystem::create_directories(std::filesystem::path(TALVINE_BIN_DIR) / ".." / "screenshots");
    signInAs(web, url, "Asha Rao", "asha@example.org", "google-issuer-page.png");
    ASSERT_TRUE(app->reachScene("Lobby")) << info();
    EXPECT_EQ(app->gm().match().CurrentUser->Name, "Asha Rao");
    const int id = app->gm().match().CurrentUser->ID;
    EXPECT_GT(id, 0);
    EXPECT_TRUE(app->gm().loginMethod().isGoogleLogin);

    // What the player saw on the login panel, and that no token went anywhere it should not.
    const std::string refresh = app->prefs().getString(signin::DesktopSignIn::kRefreshKey);
    ASSERT_FALSE(refresh.empty()) << "kept for the silent sign-in";
    // Both tokens are signed JSON Web Tokens, whose text starts with the encoded {"alg": header.
    const std::string jwt = "eyJhbGci";
    ASSERT_EQ(refresh.rfind(jwt, 0), 0u);
    for (const auto& line : app->logs.lines()) EXPECT_EQ(line.text.find(jwt), std::string::npos) << line.text;
    EXPECT_EQ(app->send({{"cmd", "dump"}}).dump().find(jwt), std::string::npos) << "nothing on screen";
    for (const auto& file : std::filesystem::recursive_directory_iterator(backend->dir() / "app")) {
        if (!file.is_regular_file()) continue;
        EXPECT_EQ(fileBytes(file.path()).find(jwt), std::string::npos) << file.path() << " holds a token in the clear";
    }
    EXPECT_EQ(backend->log().find(jwt), std::string::npos);

    // Logged out (back on the login panel), the same account logs into the same user.
    app->gm().logOut();
    ASSERT_TRUE(app->reachScene("Register"));
    ASSERT_TRUE(app->settle([&] { return app->shown("Canvas/LoginPanel"); }));
    const std::string again = startSignIn();
    EXPECT_EQ(info(), core::texts::googleSignIn::SigningIn);
    signInAs(web, again, "Asha R.", "asha@example.org");
    // A name that ends its sentence gets no second full stop.
    ASSERT_TRUE(app->settleWithoutTime([&] { return info() == "Signed in with Google as Asha R."; })) << info();
    app->screenshot("google-login-info.png");
    ASSERT_TRUE(app->reachScene("Lobby")) << info();
    EXPECT_EQ(app->gm().match().CurrentUser->ID, id);
}

TEST_F(DesktopGoogle, CancelOnThePageIsCanceledAndAForgedStateIsRefused) {
    openLoginPanel();
    test::HeadlessChromium web;
    ASSERT_TRUE(web.ready());
    web.open(startSignIn());
    web.click("#cancel");
    ASSERT_TRUE(app->settleWithoutTime([&] { return info() == "Sign-in was cancelled."; })) << info();

    // An answer on the app's port that does not carry this sign-in's state is refused.
    const std::string url = startSignIn();
    const std::string redirect = param(url, "redirect_uri");
    const auto port = static_cast<unsigned short>(std::stoi(redirect.substr(redirect.rfind(':') + 1)));
    server::LoopbackClient forger("127.0.0.1", port);
    forger.request("GET", "/callback?code=stolen&state=forged");
    ASSERT_TRUE(app->settleWithoutTime([&] { return info() == "Google sign-in did not work. Please try again."; }))
        << info();
    const auto lines = app->logs.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& l) {
        return l.text.rfind("Google sign-in failed: 12500", 0) == 0;
    })) << "the service's code goes to the log";
    EXPECT_EQ(app->engine.activeSceneName(), "Register");

    // A tab closed without an answer never comes back: the sign-in ends as cancelled after its wait.
    startSignIn();
    app->engine.advance(signin::DesktopSignInSettings{}.timeoutSeconds - 1);
    EXPECT_EQ(info(), core::texts::googleSignIn::SigningIn);
    app->engine.advance(2);
    ASSERT_TRUE(app->settleWithoutTime([&] { return info() == "Sign-in was cancelled."; })) << info();
}

TEST_F(DesktopGoogle, TheIssuerRefusesAWrongVerifierAndTheBackendATokenForAnotherClient) {
    server::LoopbackClient http("127.0.0.1", backend->port());
    const std::string verifier = "dBjftJeZ4CVP-mJ92K27uhbUJU1p1r_wW1gFWFOEjXk";
    const std::string challenge = "ngF5GsXcbwljx6u133FFr3Xht9xooA_DuaX_3QwODtc"; // base64url(SHA-256(verifier))
    auto authorize = [&](const std::string& client) {
        const std::string query = protocol::formEncode({{"response_type", "code"},
                                                        {"client_id", client},
                                                        {"redirect_uri", "http://127.0.0.1:1/callback"},
                                                        {"state", "s"},
                                                        {"code_challenge", challenge},
                                                        {"code_challenge_method", "S256"}});
        // A configuration change reaches the running service within a moment: ask until it has.
        server::ClientResponse page;
        EXPECT_TRUE(test::eventually(
            [&] {
                page = http.request("GET", "/issuer/authorize?" + query);
                return page.status == 200;
            },
            std::chrono::seconds(5)))
            << page.status << " " << page.body;
        const auto at = page.body.find("name=\"request\" value=\"");
        EXPECT_NE(at, std::string::npos) << page.body;
        const std::string id = page.body.substr(at + 22, 32);
        auto answer = http.postForm(
            "/issuer/authorize",
            protocol::formEncode(
                {{"request", id}, {"name", "Ravi"}, {"email", "ravi@example.org"}, {"choice", "signin"}}));
        EXPECT_EQ(answer.status, 302);
        return param(answer.header("Location"), "code");
    };
    auto exchange = [&](const std::string& client, const std::string& code, const std::string& v) {
        return http.postForm("/issuer/token", protocol::formEncode({{"grant_type", "authorization_code"},
                                                                    {"code", code},
                                                                    {"redirect_uri", "http://127.0.0.1:1/callback"},
                                                                    {"client_id", client},
                                                                    {"code_verifier", v}}));
    };
    auto wrong = exchange(kClient, authorize(kClient), std::string(43, 'A'));
    EXPECT_EQ(wrong.status, 400);
    EXPECT_NE(wrong.body.find("invalid_grant"), std::string::npos);
    const std::string code = authorize(kClient);
    auto good = exchange(kClient, code, verifier);
    EXPECT_EQ(good.status, 200) << good.body;
    EXPECT_EQ(exchange(kClient, code, verifier).status, 400) << "a code is good once";

    // A token the issuer signed for another client does not log in here.
    configure("google.client_id", "another-app");
    app.reset();
    auto other = exchange("another-app", authorize("another-app"), verifier);
    ASSERT_EQ(other.status, 200) << other.body;
    const std::string token = json::parse(other.body)["id_token"];
    configure("google.client_id", kClient);
    authorize(kClient); // returns once the service has the client id back
    auto login = backend->action(
        "LOGIN_GOOGLE", {{"email", "ravi@example.org"}, {"name", "Ravi"}, {"login_type", "1"}, {"id_token", token}});
    EXPECT_EQ(login["status"], "NOT_OK") << login.dump() << backend->log();
    EXPECT_EQ(backend->log().find(token), std::string::npos);
}

} // namespace
} // namespace talvine::testing
