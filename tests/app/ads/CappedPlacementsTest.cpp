// How often the placements fill, with the default caps (180 s between two full-screen adverts the
// player did not ask for, none for 5 minutes after sign-up, the result's video every third match,
// none on the settings panel or the share page), on the hand-advanced clock; a rewarded video the
// player asks for is never held back; and the tap that closes an advert stays with it.
#include <algorithm>
#include <cmath>
#include <utility>

#include "AdsFixture.h"
#include "board/BoardScene.h"
#include "platform/ui/Input.h"

namespace talvine::testing {
namespace {

struct CappedPlacements : AdsFixture {
    // The lobby with the house adverts loaded and the run's first advert not yet taken.
    void SetUp() override {
        AdsFixture::SetUp();
        openLobby();
        ASSERT_TRUE(advertsLoaded());
    }
    // Comes back to the lobby: its placement asks for a full-screen video each time.
    bool arriveAtLobby() {
        app->engine.loadSceneNow("Lobby");
        app->engine.frame(0);
        return videos().showing() == "video";
    }
    // A practice game's end on a fresh board screen; whether its result came with a video.
    bool finishMatch() {
        app->engine.loadSceneNow("Board");
        app->engine.frame(0);
        app->engine.findByPath("Canvas")->getComponent<board::BoardScene>()->ShowWinner();
        app->engine.frame(0); // the panel hears that "video" is ready
        return videos().showing() == "video";
    }
    // The player closes what is on the screen; the next frame takes the guard of its closing tap away.
    void closeAdvert() {
        app->tap("HouseAdvert/Close");
        app->engine.frame(0);
    }
    // Waits (real time, the clock held) long enough for an interstitial or a video to have come.
    bool advertComes() {
        return app->settleWithoutTime([&] { return advertShown(); }, 0.5);
    }
};

TEST_F(CappedPlacements, TheLobbyShowsAtMostOneUnaskedAdvertPerInterval) {
    ASSERT_TRUE(arriveAtLobby()) << "the first of the run";
    closeAdvert();
    app->engine.advance(60);
    EXPECT_FALSE(arriveAtLobby()) << "a minute after the last";
    app->engine.advance(119.5);
    EXPECT_FALSE(arriveAtLobby()) << "just inside the 180 s";
    app->engine.advance(1);
    EXPECT_TRUE(arriveAtLobby()) << "the interval is over";
}

TEST_F(CappedPlacements, NoneInTheFirstFiveMinutesAfterSignUp) {
    core::BoardDelegate::doneOTP(); // the code of the player's sign-up was just verified
    EXPECT_FALSE(arriveAtLobby()) << "the lobby right after Verify";
    app->engine.advance(298);
    EXPECT_FALSE(finishMatch()) << "nor a result";
    EXPECT_FALSE(finishMatch());
    EXPECT_FALSE(finishMatch()) << "the third match, still in the quiet time";
    EXPECT_FALSE(arriveAtLobby());
    app->engine.advance(2.5);
    EXPECT_TRUE(arriveAtLobby()) << "five minutes on";
}

TEST_F(CappedPlacements, TheSettingsPanelAndTheSharePageOpenWithoutAnAdvert) {
    for (int visit = 0; visit < 3; ++visit) {
        SCOPED_TRACE("settings opened " + std::to_string(visit + 1) + " times");
        app->engine.advance(200); // beyond any interval
        app->tap("Canvas/TopBar/Menu");
        app->tap("Canvas/MenuPanel/Card/Settings");
        ASSERT_FALSE(advertComes());
        EXPECT_TRUE(app->shown("Canvas/SettingPanel"));
        app->tap("Canvas/SettingPanel/Card/Close");
        app->tap("Canvas/MenuPanel/Card/Close");
    }
    app->engine.advance(200);
    app->engine.loadSceneNow("ShareEarn");
    app->engine.frame(0);
    ASSERT_TRUE(settle([&] { return app->shown("HouseBanner"); })) << "the page keeps its banner";
    EXPECT_FALSE(advertShown());
    app->tap("Canvas/Back"); // and goes back at once
    ASSERT_TRUE(app->reachScene("Lobby"));
    EXPECT_EQ(videos().showing(), "video") << "the lobby's own, the interval being over";
}

TEST_F(CappedPlacements, TheResultVideoComesAtMostEveryThirdMatch) {
    std::vector<bool> shown;
    for (int match = 0; match < 6; ++match) {
        app->engine.advance(200); // the interval is never what holds it back here
        shown.push_back(finishMatch());
        if (shown.back()) closeAdvert();
    }
    EXPECT_EQ(shown, (std::vector<bool>{false, false, true, false, false, true}));
    // The interval spans every placement: the lobby right after the sixth result has none.
    EXPECT_FALSE(arriveAtLobby());
    // And a third match inside the interval waits for the next one after it.
    app->engine.advance(100);
    EXPECT_FALSE(finishMatch());
    EXPECT_FALSE(finishMatch());
    EXPECT_FALSE(finishMatch()) << "the third, 100 s after the last advert";
    app->engine.advance(81);
    EXPECT_TRUE(finishMatch());
}

TEST_F(CappedPlacements, TheTapThatClosesAnAdvertNeverReachesTheMenuBeneath) {
    ASSERT_TRUE(arriveAtLobby());
    // A point of the close control that the menu button lies beneath: the middle of where they overlap.
    engine::GameObject& close = app->object("HouseAdvert/Close");
    engine::GameObject& menu = app->object("Canvas/TopBar/Menu");
    const auto corners = [](engine::GameObject& o) {
        const engine::Affine t = o.worldTransform();
        const engine::Vec2 a = t.apply({-o.size.x / 2, -o.size.y / 2}), b = t.apply({o.size.x / 2, o.size.y / 2});
        return std::pair{engine::Vec2{std::min(a.x, b.x), std::min(a.y, b.y)},
                         engine::Vec2{std::max(a.x, b.x), std::max(a.y, b.y)}};
    };
    const auto [closeLow, closeHigh] = corners(close);
    const auto [menuLow, menuHigh] = corners(menu);
    const engine::Vec2 low{std::max(closeLow.x, menuLow.x), std::max(closeLow.y, menuLow.y)};
    const engine::Vec2 high{std::min(closeHigh.x, menuHigh.x), std::min(closeHigh.y, menuHigh.y)};
    ASSERT_TRUE(low.x < high.x && low.y < high.y) << "the menu button lies beneath the X";
    const engine::Vec2 x{(low.x + high.x) / 2, (low.y + high.y) / 2};
    ASSERT_EQ(ui::hitTest(app->engine, x), &close);

    // The close control's tap, and the same touch once more in that frame (a window may hand over
    // one tap as a touch and as a mouse button).
    ui::tapAt(app->engine, x);
    EXPECT_FALSE(advertShown());
    app->screenshot("lobby-advert-just-closed.png"); // the cover that takes the taps is clear
    ui::tapAt(app->engine, x);
    app->engine.frame(0);
    EXPECT_FALSE(app->shown("Canvas/MenuPanel"));
    // The frame after, the menu takes taps again.
    app->engine.frame(0);
    app->tap("Canvas/TopBar/Menu");
    EXPECT_TRUE(app->shown("Canvas/MenuPanel"));
    app->tap("Canvas/MenuPanel/Card/Close");

    // A video that ends by itself as the player taps its X: that tap goes nowhere either.
    app->engine.advance(181);
    ASSERT_TRUE(arriveAtLobby());
    while (advertShown()) app->engine.advance(0.01);
    ui::tapAt(app->engine, x);
    app->engine.frame(0);
    EXPECT_FALSE(app->shown("Canvas/MenuPanel"));
}

TEST_F(CappedPlacements, ARewardedVideoThePlayerAsksForIsNeverHeldBack) {
    core::BoardDelegate::doneOTP();
    EXPECT_FALSE(arriveAtLobby());
    const int refreshes = app->refreshes;
    app->tap("Canvas/FreeCoins");
    EXPECT_EQ(videos().showing(), "rewardedVideo") << "in the quiet time after sign-up";
    app->engine.advance(15.05);
    ASSERT_TRUE(settle([&] { return app->refreshes == refreshes + 1; })) << "and rewarded";
    EXPECT_EQ(rewardRequests(), 1u);
    app->tap("Canvas/FreeCoinPanel/Card/Close");

    app->engine.advance(300);
    ASSERT_TRUE(arriveAtLobby());
    closeAdvert();
    app->tap("Canvas/FreeCoins");
    EXPECT_EQ(videos().showing(), "rewardedVideo") << "right after an advert the player did not ask for";
    app->engine.advance(15.05);
    ASSERT_TRUE(settle([&] { return rewardRequests() == 2; }));
}

} // namespace
} // namespace talvine::testing
