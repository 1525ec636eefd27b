// Twenty minutes of a new player's first session on the default caps, against the real backend with
// its house adverts, on the hand-advanced clock: sign-up, the lobby, practice and two-player matches,
// the settings panel, the share page and free coins. Every full-screen advert that comes up is
// counted, and dealt with as a player would: one the player did not ask for is closed after a
// second, a rewarded video is watched to the end.
#include <algorithm>

#include "AdsFixture.h"
#include "BackendProcess.h"
#include "account/OTPManager.h"
#include "board/BoardManager.h"
#include "board/TokenCell.h"

namespace talvine::testing {
namespace {

struct Sighting {
    double at = 0;         // seconds after the code of the sign-up was verified
    std::string placement; // "video", "rewardedVideo" or "interstitial"
    std::string where;     // the scene, or "Settings" with the settings panel open
};

struct AdvertSession : ::testing::Test {
    std::unique_ptr<test::BackendProcess> backend;
    std::unique_ptr<AppHarness> app;
    std::vector<Sighting> seen;
    double signedUpAt = 0;
    int rewardsAskedFor = 0;

    void SetUp() override {
        backend = std::make_unique<test::BackendProcess>(
            nlohmann::json{{"media", {{"dir", std::string(TALVINE_SOURCE_DIR) + "/assets/images"}}},
                           {"house_ads", AdsFixture::houseList()},
                           {"wallet", {{"video_reward_coins", 5}, {"video_reward_daily_cap", 10}}}});
        app = std::make_unique<AppHarness>("http://127.0.0.1:" + std::to_string(backend->port()) + "/public/V0.5/",
                                           test::kApiKey, backend->dir() / "app");
        scenes::provideAdverts(app->engine, settings::Settings::current());
        app->engine.services().remove<core::VideoAdverts>();
    }
    void TearDown() override {
        app.reset();
        backend.reset();
    }

    ads::HouseVideoAds& videos() {
        return dynamic_cast<ads::HouseVideoAds&>(app->engine.services().get<ads::VideoAdsService>());
    }
    double now() const { return app->engine.time() - signedUpAt; }
    std::vector<Sighting> unasked() const {
        std::vector<Sighting> out;
        std::copy_if(seen.begin(), seen.end(), std::back_inserter(out),
                     [](const Sighting& s) { return s.placement != "rewardedVideo"; });
        return out;
    }

    // An advert on the screen is counted and taken off it, as the player does.
    void dealWithAdvert() {
        if (!app->shown("HouseAdvert")) return;
        const std::string placement = videos().showing().empty() ? "interstitial" : videos().showing();
        seen.push_back(
            {now(), placement, app->shown("Canvas/SettingPanel") ? "Settings" : app->engine.activeSceneName()});
        if (placement == "rewardedVideo") {
            while (app->shown("HouseAdvert")) app->engine.advance(0.05);
        } else {
            app->engine.advance(1);
            app->tap("HouseAdvert/Close");
        }
        app->engine.frame(0);
    }
    // The player's time passes.
    void spend(double seconds) {
        const double until = app->engine.time() + seconds;
        while (app->engine.time() < until) {
            app->engine.advance(0.05);
            dealWithAdvert();
        }
    }
    void tap(const std::string& path) {
        dealWithAdvert();
        app->tap(path);
        app->engine.frame(0);
        dealWithAdvert();
    }
    // Waits for real replies while the clock runs in 10 ms frames.
    void reach(const std::string& scene) {
        ASSERT_TRUE(app->settle([&] {
            dealWithAdvert();
            return app->engine.activeSceneName() == scene;
        })) << scene;
        spend(0.5);
    }

    void signUp() {
        app->launch();
        ASSERT_TRUE(app->settle([&] { return app->shown("Canvas/RegisterPanel"); }));
        app->type("Canvas/RegisterPanel/Name", "Mira");
        app->type("Canvas/RegisterPanel/Mobile", "9123400001");
        app->type("Canvas/RegisterPanel/Password", "first session");
        app->tap("Canvas/RegisterPanel/RegisterButton");
        auto* otp = app->engine.findByPath("Canvas/OTP")->getComponent<account::OTPManager>();
        ASSERT_TRUE(app->settle([&] { return !otp->otpRecordID.empty(); }));
        app->type("Canvas/OTP/OTPPanel/Card/Code", backend->lastCode("9123400001"));
        signedUpAt = app->engine.time();
        app->tap("Canvas/OTP/OTPPanel/Card/VerifyButton");
        reach("Lobby");
        // The house adverts arrive with the lobby.
        ASSERT_TRUE(app->settle([&] { return videos().isReady("video") || app->shown("HouseAdvert"); }));
    }

    // A match from the lobby to its result and back; bothSeats: two players on this device.
    void playMatch(bool bothSeats) {
        if (bothSeats) {
            tap("Canvas/Modes/TwoPlayers");
            tap("Canvas/TwoPlayerPanel/Card/Play"); // the seats keep their names
        } else {
            tap("Canvas/Modes/VsComputer");
            tap("Canvas/LevelPanel/Card/Easy");
        }
        reach("Board");
        auto* board = app->engine.findByPath("Canvas/BoardManager")->getComponent<board::BoardManager>();
        const core::MatchState& match = app->gm().match();
        for (int guard = 0; !match.GameOver && guard < 20000; ++guard) {
            const bool ours = match.TurnPlayer == match.CurrentUser || (bothSeats && match.TurnPlayer);
            if (ours && !board->dropping() && !app->shown("HouseAdvert"))
                for (int col = 0; col < 7; ++col)
                    if (board->theBoard.isValidMove(col)) {
                        app->tap(board->cell[0][col]->gameObject().path());
                        break;
                    }
            spend(0.05);
        }
        ASSERT_TRUE(match.GameOver);
        spend(4.1);
        ASSERT_TRUE(app->shown("Canvas/ResultPanel"));
        spend(5); // the player reads the result
        tap("Canvas/ResultPanel/Card/Lobby");
        reach("Lobby");
    }
    void openSettings() {
        tap("Canvas/TopBar/Menu");
        tap("Canvas/MenuPanel/Card/Settings");
        // An interstitial would need its list and picture: real time, the clock held.
        app->settleWithoutTime([&] { return app->shown("HouseAdvert"); }, 0.5);
        dealWithAdvert();
        spend(4);
        tap("Canvas/SettingPanel/Card/Close");
        tap("Canvas/MenuPanel/Card/Close");
    }
    void visitSharePage() {
        tap("Canvas/TopBar/Menu");
        tap("Canvas/MenuPanel/Card/Share");
        reach("ShareEarn");
        app->settleWithoutTime([&] { return app->shown("HouseAdvert") || app->shown("HouseBanner"); }, 2);
        spend(10);
        tap("Canvas/Back");
        reach("Lobby");
    }
    void watchFreeCoins() {
        ++rewardsAskedFor;
        tap("Canvas/FreeCoins");
        spend(1);
        tap("Canvas/FreeCoinPanel/Card/Close");
    }
};

TEST_F(AdvertSession, TwentyMinutesOfANewPlayerBringAtMostSixAdvertsTheyDidNotAskFor) {
    ASSERT_NO_FATAL_FAILURE(signUp());
    for (int round = 0; now() < 20 * 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + " at " + std::to_string(now()) + " s");
        ASSERT_NO_FATAL_FAILURE(playMatch(false));
        ASSERT_NO_FATAL_FAILURE(playMatch(true));
        if (round % 2 == 0) openSettings();
        if (round % 3 == 1) visitSharePage();
        if (round % 3 == 2) watchFreeCoins();
        ASSERT_FALSE(HasFatalFailure());
        spend(20); // the lobby, looked at
    }

    std::string log;
    for (const Sighting& s : seen) log += std::to_string(int(s.at)) + " s " + s.placement + " in " + s.where + "\n";
    SCOPED_TRACE(log);
    // None in the first 5 minutes, then at most one per 180 s over the 15 minutes left: at most
    // 1 + 15 * 60 / 180 = 6 in the 20 minutes, fewer as each comes only at the first arrival at the
    // lobby (or third result) after its interval has run out.
    const auto shown = unasked();
    EXPECT_LE(std::count_if(shown.begin(), shown.end(), [](const Sighting& s) { return s.at <= 20 * 60; }), 6);
    EXPECT_GE(shown.size(), 2u) << "the caps hold adverts back; they do not switch them off";
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_GE(shown[i].at, 5 * 60) << "inside the quiet time after sign-up";
        EXPECT_NE(shown[i].where, "Settings");
        EXPECT_NE(shown[i].where, "ShareEarn");
        if (i > 0) {
            EXPECT_GE(shown[i].at - shown[i - 1].at, 180) << "two inside one interval";
        }
    }
    EXPECT_EQ(seen.size() - shown.size(), static_cast<std::size_t>(rewardsAskedFor))
        << "every rewarded video asked for";
}

} // namespace
} // namespace talvine::testing
