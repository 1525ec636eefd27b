// The web build played in a real headless Chromium with a phone's screen (390 x 844, touch, pixel ratio
// 3), served by the real backend at /play/: registration with the texted code, the lobby, a practice
// game. The test build's automation hook drives it (talvineAutomation in the page) on the hand-advanced
// clock; fields and buttons are also touched as a finger would, and typed into through the page's
// keyboard field. Screenshots land in build/screenshots/web-*.png.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "BackendProcess.h"
#include "Eventually.h"
#include "HeadlessChromium.h"
#include "core/Texts.h"

using nlohmann::json;
using talvine::test::BackendProcess;
using talvine::test::eventually;
using talvine::test::HeadlessChromium;

namespace {

const std::filesystem::path kPages = TALVINE_WEB_PAGES;

const json* find(const json& nodes, const std::string& path) {
    for (const auto& n : nodes) {
        const std::string at = n.value("path", "");
        if (at == path) return &n;
        if (path.compare(0, at.size() + 1, at + "/") == 0 && n.contains("children"))
            if (const json* hit = find(n["children"], path)) return hit;
    }
    return nullptr;
}

class PageInChromium : public ::testing::Test {
protected:
    void SetUp() override {
        if (HeadlessChromium::browserPath().empty() || HeadlessChromium::driverPath().empty())
            GTEST_SKIP() << "chromium or chromedriver is not installed";
        if (!std::filesystem::exists(kPages / "talvine.wasm"))
            GTEST_SKIP() << "no web test build in " << kPages << ": cmake --preset web && cmake --build build-web";
        json config = backendConfig();
        if (!config.contains("play")) config["play"] = {{"dir", kPages.string()}};
        backend = std::make_unique<BackendProcess>(config);
        web = std::make_unique<HeadlessChromium>(HeadlessChromium::Phone{});
        ASSERT_TRUE(web->ready()) << "chromedriver could not start a headless Chromium";
    }

    virtual json backendConfig() const { return json::object(); }

    std::string page() const { return "http://127.0.0.1:" + std::to_string(backend->port()) + "/play/"; }

    // A player who logged in on this browser before: the login token in the page's sealed store, the page
    // opened again, the lobby reached.
    void returnAs(const BackendProcess::Account& account) {
        web->open(page());
        ASSERT_TRUE(eventually([&] { return dump().contains("scene"); }, std::chrono::seconds(30)));
        web->script("TalvineWeb.Prefs.keep(arguments[0]); return TalvineWeb.Prefs.writes.then(() => 1);",
                    json::array({json{{"TOKEN", account.token}}.dump()}));
        web->open(page());
        ASSERT_TRUE(eventually([&] { return dump().contains("scene"); }, std::chrono::seconds(30)));
        ASSERT_TRUE(reachScene("Lobby"));
        ASSERT_TRUE(settle([&] { return shown("Canvas/Modes/VsComputer"); }));
    }

    // One automation command in the page; null until the app runs.
    json command(const json& c) {
        const json answer = web->script("return window.talvineAutomation ? window.talvineAutomation(arguments[0]) "
                                        ": null;",
                                        json::array({c.dump()}));
        if (!answer.is_string()) return json{{"ok", false}, {"error", "no answer from the page: " + answer.dump()}};
        const json parsed = json::parse(answer.get<std::string>(), nullptr, false);
        return parsed.is_object() ? parsed : json{{"ok", false}, {"error", "not an answer: " + answer.dump()}};
    }
    json dump() { return command({{"cmd", "dump"}}); }
    bool shown(const std::string& path) {
        const json d = dump();
        return d.contains("objects") && find(d["objects"], path) != nullptr;
    }
    std::string text(const std::string& path) {
        const json d = dump();
        const json* node = d.contains("objects") ? find(d["objects"], path) : nullptr;
        return node ? node->value("text", "") : "";
    }
    // Runs the app's clock in steps while real time passes (replies from the backend arrive meanwhile).
    template <class Predicate>
    bool settle(Predicate&& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        return eventually(done, limit, [&] { command({{"cmd", "advance"}, {"seconds", 0.05}}); });
    }
    bool reachScene(const std::string& scene) {
        return settle([&] { return dump().value("scene", "") == scene; });
    }
    void tap(const std::string& path) {
        const json a = command({{"cmd", "tap"}, {"path", path}});
        EXPECT_TRUE(a.value("ok", false)) << path << ": " << a.dump();
    }
    // A game's first opening shows the short rules first: skipped, the game opens.
    void skipRules() {
        if (shown("Canvas/HowToPlay")) tap("Canvas/HowToPlay/Card/Skip");
    }
    void type(const std::string& path, const std::string& value) {
        const json a = command({{"cmd", "type"}, {"path", path}, {"text", value}});
        EXPECT_TRUE(a.value("ok", false)) << path << ": " << a.dump();
    }
    // A finger on the object's centre: design units mapped through the canvas as the page shows it.
    void touch(const std::string& path) {
        const auto [x, y] = onScreen(path);
        web->touch(x, y);
    }
    // Where an object's centre is in the viewport (CSS pixels), mapped through the canvas as the page shows it.
    std::pair<double, double> onScreen(const std::string& path) {
        const json at = command({{"cmd", "where"}, {"path", path}});
        EXPECT_TRUE(at.value("ok", false)) << path << ": " << at.dump();
        const json box = web->script("const b = document.getElementById('game').getBoundingClientRect();"
                                     "return [b.left, b.top, b.width, b.height];");
        if (!at.value("ok", false) || !box.is_array() || box.size() != 4) return {0, 0};
        return {box[0].get<double>() + at["x"].get<double>() / 720 * box[2].get<double>(),
                box[1].get<double>() + at["y"].get<double>() / 1280 * box[3].get<double>()};
    }
    std::string sprite(const std::string& path) {
        const json d = dump();
        const json* node = d.contains("objects") ? find(d["objects"], path) : nullptr;
        return node ? node->value("sprite", "") : "";
    }
    void screenshot(const std::string& name) {
        command({{"cmd", "advance"}, {"seconds", 0.05}}); // the frame after the last step is drawn
        web->script("return 0;");
        EXPECT_TRUE(web->screenshot(std::filesystem::path(TALVINE_BIN_DIR) / ".." / "screenshots" / name));
    }

    std::unique_ptr<BackendProcess> backend;
    std::unique_ptr<HeadlessChromium> web;
};

TEST_F(PageInChromium, RegistersWithTheTextedCodeReachesTheLobbyAndPlaysAPracticeGame) {
    web->open(page());
    ASSERT_TRUE(eventually([&] { return dump().contains("scene"); }, std::chrono::seconds(30)))
        << "the app did not start in the page";
    const json viewport = web->script("return [innerWidth, innerHeight, devicePixelRatio, "
                                      "document.getElementById('game').width];");
    EXPECT_EQ(viewport, json::array({390, 844, 3, 1170})) << "a phone's screen, drawn at its device pixels";

    ASSERT_TRUE(settle([&] { return shown("Canvas/RegisterPanel"); }));
    screenshot("web-register.png");

    // The name field touched as a finger would: the page's keyboard field takes the typing.
    touch("Canvas/RegisterPanel/Name");
    EXPECT_EQ(web->script("return document.activeElement.id;"), "keyboard") << "the on-screen keyboard opens";
    web->typeIntoFocus("Asha Rao");
    command({{"cmd", "advance"}, {"seconds", 0.05}});
    EXPECT_EQ(text("Canvas/RegisterPanel/Name"), "Asha Rao");
    type("Canvas/RegisterPanel/Mobile", "9123456780");
    type("Canvas/RegisterPanel/Password", "open sesame & co");
    touch("Canvas/RegisterPanel/RegisterButton");
    const std::string code = "Canvas/OTP/OTPPanel/Card/";
    ASSERT_TRUE(settle([&] { return shown(code + "Code") && !backend->lastCode("9123456780").empty(); }));
    screenshot("web-otp.png");
    type(code + "Code", backend->lastCode("9123456780"));
    tap(code + "VerifyButton");
    ASSERT_TRUE(reachScene("Lobby"));
    ASSERT_TRUE(settle([&] { return shown("Canvas/Modes/VsComputer"); }));
    screenshot("web-lobby.png");

    // What the page keeps is sealed: the login token is not in the browser's storage as text.
    const json stored = web->script("return localStorage.getItem('talvine.prefs');");
    ASSERT_TRUE(stored.is_string()) << "the preferences are kept";
    EXPECT_EQ(stored.get<std::string>().find("TOKEN"), std::string::npos);
    EXPECT_EQ(stored.get<std::string>().find("Asha"), std::string::npos);

    // A practice game at the easy level: the solver runs in the page.
    tap("Canvas/Modes/VsComputer");
    skipRules();
    tap("Canvas/LevelPanel/Card/Easy");
    ASSERT_TRUE(reachScene("Board"));
    command({{"cmd", "advance"}, {"seconds", 2.2}});
    screenshot("web-board.png");
    int column = 0;
    const bool over = settle(
        [&] {
            if (shown("Canvas/ResultPanel/Card")) return true;
            command({{"cmd", "tap"}, {"path", "Canvas/Board/Cell 0," + std::to_string(column++ % 7)}});
            command({{"cmd", "advance"}, {"seconds", 0.3}});
            return false;
        },
        std::chrono::seconds(60));
    ASSERT_TRUE(over) << "the game came to an end";
    EXPECT_TRUE(settle([&] { return !text("Canvas/ResultPanel/Card/Title").empty(); }));
    screenshot("web-result.png");
}

TEST_F(PageInChromium, TwoPlayersOnOneDevicePlayToTheEndAndTheSharePageHandsTheInvitationToTheBrowser) {
    const auto meera = backend->registerUser("9123456782", "meera's pass", "Meera");
    web->open(page());
    ASSERT_TRUE(eventually([&] { return dump().contains("scene"); }, std::chrono::seconds(30)));
    ASSERT_TRUE(settle([&] { return shown("Canvas/RegisterPanel/ShowLogin"); }));
    tap("Canvas/RegisterPanel/ShowLogin");
    type("Canvas/LoginPanel/Mobile", meera.mobile);
    type("Canvas/LoginPanel/Password", "meera's pass");
    tap("Canvas/LoginPanel/LoginButton");
    ASSERT_TRUE(reachScene("Lobby"));
    ASSERT_TRUE(settle([&] { return shown("Canvas/Modes/TwoPlayers"); }));

    tap("Canvas/Modes/TwoPlayers");
    skipRules();
    tap("Canvas/TwoPlayerPanel/Card/Play");
    ASSERT_TRUE(reachScene("Board"));
    command({{"cmd", "advance"}, {"seconds", 2.2}});
    int column = 0;
    ASSERT_TRUE(settle(
        [&] {
            if (shown("Canvas/ResultPanel/Card")) return true;
            command({{"cmd", "tap"}, {"path", "Canvas/Board/Cell 0," + std::to_string(column++ % 7)}});
            command({{"cmd", "advance"}, {"seconds", 0.3}});
            return false;
        },
        std::chrono::seconds(60)))
        << "both seats played on one screen to a result";
    screenshot("web-two-players.png");
    tap("Canvas/ResultPanel/Card/Lobby");
    ASSERT_TRUE(reachScene("Lobby"));

    // The share page's invitation goes to the browser's share sheet, or its clipboard where it has none
    // (both watched here: a headless browser has neither to show).
    web->script("window.handed = []; const keep = t => { handed.push(t); return Promise.resolve(); };"
                "if (navigator.share) navigator.share = d => keep(d.text);"
                "if (navigator.clipboard) navigator.clipboard.writeText = keep;"
                "document.execCommand = () => { handed.push(document.activeElement.value); return true; };"
                "return 0;");
    tap("Canvas/TopBar/Menu");
    ASSERT_TRUE(settle([&] { return shown("Canvas/MenuPanel/Card/Share"); }));
    tap("Canvas/MenuPanel/Card/Share");
    ASSERT_TRUE(reachScene("ShareEarn"));
    ASSERT_TRUE(settle([&] { return shown("Canvas/Card/Share"); }));
    tap("Canvas/Card/Share");
    const json handed = web->script("return handed;");
    ASSERT_TRUE(handed.is_array() && handed.size() == 1) << handed.dump();
    EXPECT_NE(handed[0].get<std::string>().find("Talvine"), std::string::npos) << handed.dump();
    screenshot("web-share.png");
}

TEST_F(PageInChromium, ThePaymentPageOpensInANewTabAndThePaidCoinsShowWhenTheGameIsBack) {
    const auto ravi = backend->registerUser("9123456781", "ravi's pass", "Ravi");
    web->open(page());
    ASSERT_TRUE(eventually([&] { return dump().contains("scene"); }, std::chrono::seconds(30)));
    ASSERT_TRUE(settle([&] { return shown("Canvas/RegisterPanel/ShowLogin"); }));
    tap("Canvas/RegisterPanel/ShowLogin");
    type("Canvas/LoginPanel/Mobile", ravi.mobile);
    type("Canvas/LoginPanel/Password", "ravi's pass");
    tap("Canvas/LoginPanel/LoginButton");
    ASSERT_TRUE(reachScene("Lobby"));
    ASSERT_TRUE(settle([&] { return text("Canvas/TopBar/Balance/Coins") == "0"; }));

    const std::string game = web->window();
    web->script("window.seen = []; document.addEventListener('visibilitychange', "
                "() => seen.push(document.visibilityState)); return 0;");
    tap("Canvas/TopBar/Balance/AddCash");
    ASSERT_TRUE(settle([&] { return shown("Canvas/AddCashPanel/Card/Amounts/500"); }));
    tap("Canvas/AddCashPanel/Card/Amounts/500");
    ASSERT_TRUE(settle([&] { return web->windows().size() == 2; })) << "the payment page in a tab of its own";
    for (const auto& handle : web->windows())
        if (handle != game) web->switchTo(handle);
    EXPECT_EQ(web->text("#coins"), "500");
    EXPECT_EQ(web->text("#player"), "Ravi");
    web->click("#pay");
    EXPECT_NE(web->waitForText("#status", "Payment complete").find("Payment complete"), std::string::npos);
    web->closeWindow();
    web->switchTo(game);
    EXPECT_EQ(web->script("return seen;"), json::array({"hidden", "visible"})) << "the game's tab was behind the page";

    // The game's tab shown again is the app getting the focus back: the balance is asked for anew.
    ASSERT_TRUE(settle([&] { return text("Canvas/TopBar/Balance/Coins") == "500"; }))
        << "visibility: " << web->script("return document.visibilityState;");
    screenshot("web-add-cash.png");
}

// The assets that follow the first frame cannot be had (the package is missing): after its tries the page
// says so in its console and plays on, the registration screen working, its pictures still there.
class PageWithoutLaterAssets : public PageInChromium {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kPages / "talvine.wasm"))
            GTEST_SKIP() << "no web test build in " << kPages << ": cmake --preset web && cmake --build build-web";
        pages = std::filesystem::temp_directory_path() / ("talvine-web-pages-" + std::to_string(::getpid()));
        std::filesystem::remove_all(pages);
        std::filesystem::copy(kPages, pages);
        std::filesystem::remove(pages / "talvine-later.data");
        std::filesystem::remove(pages / "talvine-later.data.gz");
        PageInChromium::SetUp();
    }
    void TearDown() override {
        PageInChromium::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(pages, ec);
    }
    json backendConfig() const override { return {{"play", {{"dir", pages.string()}}}}; }
    std::filesystem::path pages;
};

TEST_F(PageWithoutLaterAssets, ThePagePlaysOnWithoutThem) {
    web->open(page());
    ASSERT_TRUE(eventually([&] { return dump().contains("scene"); }, std::chrono::seconds(30)));
    ASSERT_TRUE(settle([&] { return shown("Canvas/RegisterPanel/RegisterButton"); }));
    ASSERT_TRUE(
        eventually([&] { return web->script("return document.documentElement.dataset.laterAssets;") == "failed"; },
                   std::chrono::seconds(30)))
        << "the page gave up on the package";
    EXPECT_EQ(sprite("Canvas/RegisterPanel/RegisterButton"), "images/button-green") << "the first screens' pictures";
    touch("Canvas/RegisterPanel/ShowLogin");
    EXPECT_TRUE(settle([&] { return shown("Canvas/LoginPanel/LoginButton"); })) << "taps still work";
}

// The lobby's free coins: a house video watched to its end pays the backend's reward. The sound and
// music switches are kept in the page's sealed store and read again after a reload.
class PageWithAdverts : public PageInChromium {
protected:
    json backendConfig() const override {
        return {{"media", {{"dir", std::string(TALVINE_SOURCE_DIR) + "/assets/images"}}},
                {"house_ads",
                 {{"video", {{{"image", "house-video.png"}, {"seconds", 5}}}},
                  {"rewardedVideo", {{{"image", "house-reward.png"}, {"seconds", 15}}}}}},
                {"wallet", {{"video_reward_coins", 7}, {"video_reward_daily_cap", 2}}}};
    }
};

TEST_F(PageWithAdverts, AWatchedVideoPaysItsCoinsAndTheSoundSwitchesOutliveAReload) {
    const auto noor = backend->registerUser("9123400001", "pw secret", "Noor");
    // Once the videos have come, the lobby may show one of its own: closed, the plain lobby.
    const auto plainLobby = [&] {
        const auto logged = [&](const std::string& line) {
            for (const json& l : command({{"cmd", "log"}}).value("lines", json::array()))
                if (l.value("text", "") == line) return true;
            return false;
        };
        ASSERT_TRUE(settle([&] { return logged("Ad is ready"); })) << "the house videos came";
        command({{"cmd", "advance"}, {"seconds", 0.5}});
        if (shown("HouseAdvert/Close")) tap("HouseAdvert/Close");
        ASSERT_TRUE(settle([&] { return shown("Canvas/FreeCoins") && !shown("HouseAdvert"); }));
    };
    returnAs(noor);
    plainLobby();
    // A video shown is loaded again before the next can be: the button says "not ready" until then.
    ASSERT_TRUE(settle([&] {
        if (shown("HouseAdvert")) return true;
        touch("Canvas/FreeCoins");
        return false;
    })) << "the rewarded video";
    screenshot("web-free-coins-video.png");
    command({{"cmd", "advance"}, {"seconds", 15.1}});
    if (shown("HouseAdvert/Close")) tap("HouseAdvert/Close");
    ASSERT_TRUE(settle([&] { return text("Canvas/TopBar/Balance/Coins") == "7"; }))
        << text("Canvas/TopBar/Balance/Coins");
    const json user = backend->userInfo(noor);
    EXPECT_EQ(user["coin"].get<long long>() + user["deposit_coin"].get<long long>(), 7) << "paid by the backend";
    if (shown("Canvas/FreeCoinPanel/Card/Close")) tap("Canvas/FreeCoinPanel/Card/Close");

    const std::string card = "Canvas/SettingPanel/Card/";
    // Through the menu, as a finger would; a house video that comes up on the way is closed first.
    const auto openSettings = [&] {
        ASSERT_TRUE(settle([&] {
            if (shown(card + "Sound/Switch")) return true;
            if (shown("HouseAdvert/Close"))
                command({{"cmd", "tap"}, {"path", "HouseAdvert/Close"}}); // once it may
            else if (shown("Canvas/MenuPanel/Card/Settings"))
                touch("Canvas/MenuPanel/Card/Settings");
            else if (shown("Canvas/TopBar/Menu"))
                touch("Canvas/TopBar/Menu");
            return false;
        })) << "the settings panel";
    };
    openSettings();
    const std::string soundBefore = sprite(card + "Sound/Switch"), musicBefore = sprite(card + "Music/Switch");
    touch(card + "Sound/Switch");
    touch(card + "Music/Switch");
    ASSERT_TRUE(settle([&] {
        return sprite(card + "Sound/Switch") != soundBefore && sprite(card + "Music/Switch") != musicBefore;
    })) << "both switches turned";
    const std::string sound = sprite(card + "Sound/Switch"), music = sprite(card + "Music/Switch");
    web->script("return TalvineWeb.Prefs.writes.then(() => 1);");

    web->open(page());
    ASSERT_TRUE(eventually([&] { return dump().contains("scene"); }, std::chrono::seconds(30)));
    ASSERT_TRUE(reachScene("Lobby"));
    plainLobby();
    openSettings();
    EXPECT_EQ(sprite(card + "Sound/Switch"), sound) << "the sound switch as it was left";
    EXPECT_EQ(sprite(card + "Music/Switch"), music) << "the music switch as it was left";
    screenshot("web-settings.png");
}

// The transactions list scrolled by a finger drawn up across it (touch events, the phone's screen).
TEST_F(PageInChromium, AFingerDrawnUpTheTransactionsListScrollsIt) {
    const auto kiran = backend->registerUser("9123400002", "pw secret", "Kiran");
    for (int i = 1; i <= 20; ++i) backend->deposit(kiran, std::int64_t{10} * i);
    returnAs(kiran);
    touch("Canvas/TopBar/Menu");
    ASSERT_TRUE(settle([&] { return shown("Canvas/MenuPanel/Card/Transactions"); }));
    touch("Canvas/MenuPanel/Card/Transactions");
    const std::string range = "Canvas/TransactionPanel/Card/Pager/Range";
    ASSERT_TRUE(settle([&] { return text(range).ends_with("of 20"); })) << text(range);
    const std::string before = text(range);
    EXPECT_EQ(before.rfind("1-", 0), 0u) << before;
    screenshot("web-wallet-history.png");

    const auto [x, y] = onScreen("Canvas/TransactionPanel/Card/ListFrame/Container");
    web->swipe(x, y + 120, x, y - 120);
    ASSERT_TRUE(settle([&] { return text(range) != before; })) << "the list moved: " << text(range);
    EXPECT_TRUE(text(range).ends_with("of 20")) << text(range);
    EXPECT_TRUE(shown("Canvas/TransactionPanel")) << "a drawn finger is no tap: the panel stays";
    screenshot("web-wallet-history-scrolled.png");
}

// Google sign-in by redirect: the page goes to the backend's local issuer and comes back with the code;
// the taps that led there are made again and the game goes on signed in. A cancel on the issuer's page
// comes back as a cancel; an answer this tab did not ask for is ignored.
TEST_F(PageInChromium, GoogleSignInByRedirectComesBackToThePageSignedIn) {
    const std::string issuer = "http://127.0.0.1:" + std::to_string(backend->port()) + "/issuer";
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"google.client_id", "talvine-web"},
             {"google.local_issuer", issuer},
             {"google.issuer", issuer},
             {"google.jwks_file", (backend->dataDir() / "local-issuer-jwks.json").string()}})
        ASSERT_EQ(backend->command({"config", "--data", backend->dataDir().string(), "set", key, value}), 0);
    ASSERT_TRUE(eventually([&] {
        return backend->get("/play/settings.json").body.find("\"google_issuer\":\"" + issuer) != std::string::npos;
    })) << "the page's settings name the issuer";

    const auto toTheIssuer = [&] {
        ASSERT_TRUE(eventually([&] { return dump().contains("scene"); }, std::chrono::seconds(30)));
        if (!shown("Canvas/LoginPanel/GoogleButton")) {
            ASSERT_TRUE(settle([&] { return shown("Canvas/RegisterPanel/ShowLogin"); }));
            touch("Canvas/RegisterPanel/ShowLogin"); // fingers: the page keeps these taps for its return
        }
        ASSERT_TRUE(settle([&] { return shown("Canvas/LoginPanel/GoogleButton"); }));
        touch("Canvas/LoginPanel/GoogleButton");
        ASSERT_TRUE(eventually([&] { return !web->element("#signin").empty(); }))
            << "the issuer's page: " << web->url();
        EXPECT_EQ(web->windows().size(), 1u) << "in the game's own tab";
    };

    // An answer this tab never asked for changes nothing.
    web->open(page() + "?state=forged&code=stolen");
    ASSERT_TRUE(eventually([&] { return dump().contains("scene"); }, std::chrono::seconds(30)));
    ASSERT_TRUE(settle([&] { return shown("Canvas/RegisterPanel"); }));
    EXPECT_EQ(web->url(), page()) << "the answer is taken out of the address";

    web->open(page());
    toTheIssuer();
    web->click("#cancel");
    ASSERT_TRUE(eventually([&] { return web->url() == page() && dump().contains("scene"); }, std::chrono::seconds(30)))
        << web->url();
    ASSERT_TRUE(settle([&] { return text("Canvas/LoginPanel/Info") == talvine::core::texts::googleSignIn::Cancelled; }))
        << "back on the login panel, told it was cancelled: " << text("Canvas/LoginPanel/Info");

    toTheIssuer();
    web->type("#name", "Meera Iyer");
    web->type("#email", "meera@example.org");
    web->click("#signin");
    ASSERT_TRUE(eventually([&] { return web->url() == page() && dump().contains("scene"); }, std::chrono::seconds(30)))
        << "back at the game without the code in its address: " << web->url() << " "
        << web->script("return document.body ? document.body.innerText : '';").dump();
    ASSERT_TRUE(reachScene("Lobby"));
    ASSERT_TRUE(settle([&] { return text("Canvas/TopBar/Name") == "Meera Iyer"; })) << text("Canvas/TopBar/Name");
    EXPECT_TRUE(web->script("return sessionStorage.getItem('talvine.signin');").is_null()) << "the verifier is gone";
    const json stored = web->script("return localStorage.getItem('talvine.prefs');");
    ASSERT_TRUE(stored.is_string());
    EXPECT_EQ(stored.get<std::string>().find("eyJhbGci"), std::string::npos) << "no token in the clear";
}

} // namespace
