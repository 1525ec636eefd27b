// End to end: the real app (automation commands, in-process) against the real talvine-backend with
// its house adverts: free coins for watched videos up to the daily cap; a finished game, the share
// page with its banner and the settings panel, which the frequency caps leave without a full-screen
// advert; with screenshots of each.
#include "AdsFixture.h"
#include "BackendProcess.h"
#include "board/BoardManager.h"
#include "board/TokenCell.h"
#include "platform/share/Share.h"

namespace talvine::testing {
namespace {

// Plays the app against a running backend process and follows the adverts through the lobby, a
// finished game, the share page and the settings panel. Rewards are checked on both sides: the
// balance the lobby shows and the coins the backend has stored. The backend starts first because
// the app needs its port, and the user's token is stored before launch so that the app comes up
// signed in. Adverts can open by themselves over a page, so the tests close them before tapping
// what lies beneath. The value here is both configured in the backend and expected by the tests.
constexpr int kCoinsPerVideo = 7;

struct FreeCoinsEndToEnd : ::testing::Test {
    std::unique_ptr<test::BackendProcess> backend;
    std::unique_ptr<AppHarness> app;
    test::BackendProcess::Account account;

    void SetUp() override {
        backend = std::make_unique<test::BackendProcess>(
            nlohmann::json{{"media", {{"dir", std::string(TALVINE_SOURCE_DIR) + "/assets/images"}}},
                           {"house_ads", AdsFixture::houseList()},
                           {"ReferralText", "Invite friends and win coins together."},
                           {"wallet", {{"video_reward_coins", kCoinsPerVideo}, {"video_reward_daily_cap", 2}}}});
        app = std::make_unique<AppHarness>("http://127.0.0.1:" + std::to_string(backend->port()) + "/public/V0.5/",
                                           test::kApiKey, backend->dir() / "app");
        scenes::provideAdverts(app->engine, settings::Settings::current());
        app->engine.services().remove<core::VideoAdverts>();
        account = backend->registerUser("9876512345", "pass word", "Asha");
        app->prefs().setString("TOKEN", account.token);
        app->launch();
        ASSERT_TRUE(app->reachScene("Lobby"));
        ASSERT_TRUE(app->settle([&] { return videos().isReady("rewardedVideo") || !videos().showing().empty(); }));
        // The lobby may have shown its video already; close it to begin from the plain lobby.
        if (app->shown("HouseAdvert")) app->tap("HouseAdvert/Close");
        ASSERT_TRUE(app->settle([&] { return balance() == "0" && app->gm().match().CurrentUser->ID == account.id; }));
    }
    void TearDown() override {
        app.reset();
        backend.reset();
    }

    ads::HouseVideoAds& videos() {
        return dynamic_cast<ads::HouseVideoAds&>(app->engine.services().get<ads::VideoAdsService>());
    }
    std::string balance() { return app->text("Canvas/TopBar/Balance/Coins"); }
    std::int64_t storedCoins() {
        const auto user = backend->userInfo(account);
        return user["coin"].get<std::int64_t>() + user["deposit_coin"].get<std::int64_t>();
    }
    // Taps the lobby's video button and watches the rewarded video for `seconds` (all of it: 15).
    void watch(double seconds) {
        if (app->shown("Canvas/FreeCoinPanel")) app->tap("Canvas/FreeCoinPanel/Card/Close");
        app->tap("Canvas/FreeCoins");
        ASSERT_EQ(videos().showing(), "rewardedVideo");
        app->engine.advance(seconds);
        if (app->shown("HouseAdvert")) app->tap("HouseAdvert/Close");
        app->engine.frame(0); // what lies beneath takes taps again
    }
};

TEST_F(FreeCoinsEndToEnd, WatchedVideosEarnTheConfiguredCoinsUntilTheDailyCapAndSkippedOnesNothing) {
    // The lobby's full-screen video, with its countdown, the interval after the first of the run.
    app->engine.advance(180);
    app->engine.loadSceneNow("Lobby");
    app->engine.frame(0);
    ASSERT_EQ(videos().showing(), "video");
    app->engine.advance(2);
    EXPECT_EQ(app->text("HouseAdvert/Countdown"), "Ends in 3 s");
    app->screenshot("house-video-advert.png");
    app->tap("HouseAdvert/Close");
    ASSERT_TRUE(app->settle([&] { return balance() == "0"; }));

    app->tap("Canvas/FreeCoins");
    app->engine.advance(5);
    EXPECT_EQ(app->text("HouseAdvert/Countdown"), "Reward in 10 s");
    app->screenshot("house-rewarded-video.png");
    app->engine.advance(10.05);
    ASSERT_TRUE(app->settle([&] { return balance() == std::to_string(kCoinsPerVideo); })) << balance();
    EXPECT_EQ(storedCoins(), kCoinsPerVideo);
    app->screenshot("free-coins-panel.png");
    app->tap("Canvas/FreeCoinPanel/Card/Close");
    app->screenshot("lobby-after-reward.png");

    watch(9); // closed early: skipped
    app->settle([] { return false; }, 1.0);
    EXPECT_EQ(balance(), std::to_string(kCoinsPerVideo));
    EXPECT_EQ(storedCoins(), kCoinsPerVideo);

    watch(15.05);
    ASSERT_TRUE(app->settle([&] { return balance() == std::to_string(2 * kCoinsPerVideo); })) << balance();

    watch(15.05); // over the daily cap of two
    ASSERT_TRUE(app->settle([&] { return !app->messageBox().first.empty(); }));
    EXPECT_EQ(app->messageBox(),
              (std::pair<std::string, std::string>{"Error", "You have reached today's limit of video rewards."}));
    app->screenshot("free-coins-daily-limit.png");
    EXPECT_EQ(storedCoins(), 2 * kCoinsPerVideo);
    EXPECT_EQ(balance(), std::to_string(2 * kCoinsPerVideo));
}

TEST_F(FreeCoinsEndToEnd, AFirstGameTheSharePageAndTheSettingsComeWithoutAFullScreenAdvert) {
    // A practice game to its end: the first match's result has no video (every third has one).
    app->engine.advance(180); // not the interval that holds it back
    app->tap("Canvas/Modes/VsComputer");
    if (app->shown("Canvas/LevelPanel")) app->tap("Canvas/LevelPanel/Card/Easy");
    ASSERT_TRUE(app->reachScene("Board"));
    auto* board = app->engine.findByPath("Canvas/BoardManager")->getComponent<board::BoardManager>();
    for (int guard = 0; !app->gm().match().GameOver && guard < 4000; ++guard) {
        if (app->gm().match().TurnPlayer == app->gm().match().CurrentUser && !board->dropping())
            for (int col = 0; col < 7; ++col)
                if (board->theBoard.isValidMove(col)) {
                    app->tap(board->cell[0][col]->gameObject().path());
                    break;
                }
        app->engine.advance(0.05);
    }
    ASSERT_TRUE(app->gm().match().GameOver);
    app->engine.advance(4.1);
    ASSERT_TRUE(app->shown("Canvas/ResultPanel"));
    app->engine.advance(2);
    EXPECT_FALSE(app->shown("HouseAdvert"));
    app->tap("Canvas/ResultPanel/Card/Lobby");
    ASSERT_TRUE(app->reachScene("Lobby"));
    ASSERT_EQ(videos().showing(), "video") << "the lobby's, the interval being over";
    app->tap("HouseAdvert/Close");
    app->engine.frame(0);

    // The share page: the banner at the bottom, no video.
    app->tap("Canvas/TopBar/Menu");
    app->tap("Canvas/MenuPanel/Card/Share");
    ASSERT_TRUE(app->reachScene("ShareEarn"));
    ASSERT_TRUE(app->settle([&] { return app->shown("HouseBanner"); }));
    EXPECT_FALSE(app->shown("HouseAdvert"));
    EXPECT_EQ(app->text("Canvas/Card/ReferralText"), "Invite friends and win coins together.");
    app->tap("Canvas/Card/Share");
    EXPECT_TRUE(app->shown("Canvas/Card/Copied"));
    const std::string code = backend->userInfo(account)["r_code"];
    EXPECT_EQ(share::lastClipboardText(),
              "Hi, I am playing Talvine to win Paytm cash. Join me with my code " + code + ".")
        << "no store link, no line for it";
    app->screenshot("share-page.png");
    app->tap("Canvas/Back");
    ASSERT_TRUE(app->reachScene("Lobby"));
    EXPECT_FALSE(app->engine.findByPath("HouseBanner")) << "the banner went with its page";
    EXPECT_FALSE(app->shown("HouseAdvert")) << "back inside the interval";

    // The settings panel: its interstitial is never filled.
    app->tap("Canvas/TopBar/Menu");
    app->tap("Canvas/MenuPanel/Card/Settings");
    EXPECT_FALSE(app->settle([&] { return app->shown("HouseAdvert"); }, 0.5));
    EXPECT_TRUE(app->shown("Canvas/SettingPanel"));
    app->screenshot("settings-without-advert.png");
}

} // namespace
} // namespace talvine::testing
