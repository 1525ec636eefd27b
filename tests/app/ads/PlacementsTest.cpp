// Every advert placement in the app, with the log lines and reactions each one owes: the lobby's
// video adverts and video button, the free-coins card (rewarded video and rewarded advert), the
// result panel's video, the share page's banner and video, and the interstitial. The frequency caps
// are out of the way where they allow it (CappedPlacementsTest.cpp holds them); the share page and
// the settings panel they never fill, so the video and the interstitial show their own ways on a
// probe of their own.
#include "AdsFixture.h"
#include "ads/BannerAdmanager.h"
#include "ads/FreeCoin.h"
#include "ads/InterstitialAdManager.h"
#include "board/BoardScene.h"
#include "board/ResultPanel.h"

namespace talvine::testing {
namespace {

// Drives each advert placement through its scene or a probe object, with a scripted server handing
// out the advert list and recording reward requests. A test opens the lobby, waits until the
// adverts it needs are loaded, starts a showing, moves the clock past the advert's length and then
// checks log lines, reward requests and balance refreshes. With the interval, the quiet time after
// sign-up and the match count reduced to 0, 0 and 1, adverts can follow one another within a test.
// Logs and request counts accumulate, so tests clear them or note the earlier count before the
// step they measure.
struct Placements : AdsFixture {
    void caps(settings::Settings& settings) override {
        settings.adIntervalSeconds = 0;
        settings.adQuietAfterSignUpSeconds = 0;
        settings.adResultEveryMatches = 1;
    }
};

// The lobby is entered twice: first before the adverts have arrived, which costs one log line and
// shows nothing, then again with them loaded, which shows the video straight away.
TEST_F(Placements, TheLobbyShowsAVideoAdvertEachShowingOnceOneIsReady) {
    openLobby();
    EXPECT_EQ(count(ads::kAdNotReady), 1u) << "shown before the adverts arrived: one line, no advert";
    EXPECT_FALSE(advertShown());
    ASSERT_TRUE(advertsLoaded());
    EXPECT_EQ(count("Ad is ready"), 2u) << "one per placement";
    // Noted before the lobby is loaded again, so that a second manager registering itself as a
    // listener would show up as a higher count.
    const std::size_t listeners = videos().listenerCount();

    app->advertConfig().Ad_Running = false; // the server's switch governs the image carousel only
    app->engine.loadSceneNow("Lobby");
    app->engine.frame(0);
    EXPECT_EQ(videos().showing(), "video");
    EXPECT_TRUE(advertShown());
    EXPECT_EQ(videos().listenerCount(), listeners) << "the lobby's copy of the manager did nothing";
    // The manager survives the scene change on a root object while the reloaded lobby brings its
    // own copy, so the roots are searched to prove that one manager is left.
    std::size_t managers = 0;
    for (auto* root : app->engine.roots()) managers += root->getComponent<ads::VideoAdManager>() ? 1 : 0;
    EXPECT_EQ(managers, 1u);
    // The plain video lasts 5 s; 5.1 s carries the clock just past its end, where it closes
    // without a tap.
    app->engine.advance(5.1);
    EXPECT_FALSE(advertShown());
    EXPECT_EQ(rewardRequests(), 0u) << "a watched \"video\" earns nothing";
}

// Covers both endings of a rewarded video: watched to its 15 s end it sends one reward request and
// refreshes the balance once, closed at 14 s it does neither.
TEST_F(Placements, TheVideoButtonShowsTheRewardedVideoAndOnlyAWatchedOneEarnsTheReward) {
    openLobby();
    ASSERT_TRUE(advertsLoaded());
    app->tap("Canvas/FreeCoins");
    EXPECT_EQ(videos().showing(), "rewardedVideo");
    EXPECT_TRUE(app->shown("Canvas/FreeCoinPanel")) << "behind the video, with the FreeCoin that rewards it";
    // The balance refresh follows the server's reply, so the count is noted before the video ends
    // and compared once the reply has been handled.
    const int refreshes = app->refreshes;
    app->engine.advance(15.05);
    EXPECT_FALSE(advertShown());
    ASSERT_TRUE(settle([&] { return app->refreshes == refreshes + 1; }));
    auto forms = server.forms("VIDEO_REWARD");
    ASSERT_EQ(forms.size(), 1u);
    // The order of the form fields is checked too: TAG comes first, then user_id.
    EXPECT_EQ(forms[0][0], (std::pair<std::string, std::string>{"TAG", "VIDEO_REWARD"}));
    EXPECT_EQ(forms[0][1], (std::pair<std::string, std::string>{"user_id", "12"}));
    app->engine.advance(1);
    EXPECT_FALSE(advertShown()) << "no second video by itself";

    // Closed before the end: skipped, nothing asked.
    app->tap("Canvas/FreeCoinPanel/Card/Close");
    app->tap("Canvas/FreeCoins");
    // One second short of the full 15 s, so the Close tap counts as skipping.
    app->engine.advance(14);
    app->tap("HouseAdvert/Close");
    // Twenty frames without clock time give a wrongly sent request the chance to go out and be
    // answered before the counts are compared.
    for (int i = 0; i < 20; ++i) app->engine.frame(0);
    EXPECT_EQ(rewardRequests(), 1u);
    EXPECT_EQ(app->refreshes, refreshes + 1);
}

// Opening the card arms one automatic start. The video begins when its ready report arrives,
// ShowAds then drops to false, and later reports in the same showing are ignored, while the card's
// button can still start a video.
TEST_F(Placements, TheFreeCoinButtonStartsTheVideoByItselfOncePerShowing) {
    openLobby();
    app->object("Canvas/FreeCoinPanel").setActive(true); // opened before the adverts arrived
    ASSERT_TRUE(settle([&] { return videos().showing() == "rewardedVideo"; })) << "started when it became ready";
    auto& coin = *app->object("Canvas/FreeCoinPanel/Card/WatchVideo").getComponent<ads::FreeCoin>();
    EXPECT_FALSE(coin.ShowAds);
    app->tap("HouseAdvert/Close");
    app->engine.frame(0);
    // Calls the listener directly to imitate another ready report, with the first video closed and
    // the card still open.
    coin.OnVideoAdsReady("rewardedVideo");
    EXPECT_FALSE(advertShown()) << "a second ready report in the same showing starts nothing";

    app->tap("Canvas/FreeCoinPanel/Card/WatchVideo");
    EXPECT_EQ(videos().showing(), "rewardedVideo") << "its button shows it";
    app->engine.advance(15.05);
    ASSERT_TRUE(settle([&] { return rewardRequests() == 1; }));
}

// A rewarded video whose reward the server refuses shows the server's message and leaves the
// balance alone. The rewarded advert in the next test differs: it refreshes after a refusal as
// well.
TEST_F(Placements, ARefusedRewardTellsThePlayerWhyAndRefreshesNothing) {
    // Set before the video is watched, since the request goes out as soon as the video ends.
    server.setReply("VIDEO_REWARD", {{"status", "NOT_OK"},
                                     {"message", "You have reached today's limit of video rewards."},
                                     {"data", nlohmann::json::array()}});
    openLobby();
    ASSERT_TRUE(advertsLoaded());
    const int refreshes = app->refreshes;
    app->tap("Canvas/FreeCoins");
    app->engine.advance(15.05);
    ASSERT_TRUE(settle([&] { return !app->messageBox().first.empty(); }));
    EXPECT_EQ(app->messageBox(),
              (std::pair<std::string, std::string>{"Error", "You have reached today's limit of video rewards."}));
    EXPECT_EQ(app->refreshes, refreshes);
}

// Follows the card's second kind of advert through its events: loaded, opening, rewarded, closed,
// and finally failed to show when it is asked for a second time.
TEST_F(Placements, TheRewardedAdvertCanBePlayedFromOneSecondAfterItLoadedAndRefreshesEvenWhenRefused) {
    openLobby();
    app->object("Canvas/FreeCoinPanel").setActive(true);
    const std::string play = "Canvas/FreeCoinPanel/Card/WatchAdvert";
    EXPECT_FALSE(interactable(play));
    ASSERT_TRUE(settle([&] { return app->logs.contains("HandleRewardedAdLoaded event received"); }));
    // The panel's own video started by itself when it became ready; out of the way first.
    if (advertShown()) app->tap("HouseAdvert/Close");
    // 0.98 s after loading the button is still locked; the next 0.03 s bring the total to 1.01 s,
    // just over the one-second delay.
    app->engine.advance(0.98);
    EXPECT_FALSE(interactable(play));
    app->engine.advance(0.03);
    EXPECT_TRUE(interactable(play));

    server.setReply("VIDEO_REWARD", {{"status", "NOT_OK"}, {"message", "Video rewards are switched off."}});
    const int refreshes = app->refreshes;
    app->tap(play);
    EXPECT_TRUE(app->logs.contains("HandleRewardedAdOpening event received"));
    // This advert runs for 10 s, against 15 s for the rewarded video, so 10.05 s takes it past its
    // reward and its close.
    app->engine.advance(10.05);
    EXPECT_TRUE(app->logs.contains("HandleRewardedAdRewarded event received for 5 coins"));
    EXPECT_TRUE(app->logs.contains("HandleRewardedAdClosed event received"));
    ASSERT_TRUE(settle([&] { return app->refreshes == refreshes + 1; })) << "refreshed although refused";
    EXPECT_EQ(server.forms("VIDEO_REWARD").at(0).at(1).second, "12");
    EXPECT_EQ(app->messageBox().second, "Video rewards are switched off.");

    // Shown once: no new one until the card is shown again; the button stays.
    lobby::MessagePanel::getInstance()->hidePanel();
    app->tap(play);
    EXPECT_TRUE(app->logs.contains(
        "HandleRewardedAdFailedToShow event received with message: The rewarded advert is not loaded."));
    EXPECT_TRUE(interactable(play));
}

// Counts the log lines of a single failure to see which listeners report it. The probe adds two
// FreeCoins, a result panel and a banner manager to the app's own video manager, and the banner
// manager must add no line.
TEST_F(Placements, AFailedRewardedVideoIsReportedByEveryListenerButTheBannerManager) {
    // Only "video" is on offer, so "rewardedVideo" stays empty and asking for it must fail.
    server.setList({{"video", {{{"image", "house-video.png"}}}}});
    openLobby();
    ASSERT_TRUE(settle([&] { return videos().isReady("video"); }));
    engine::GameObject& probe = app->engine.createPersistent("Probe");
    probe.addComponent<ads::FreeCoin>();
    probe.addComponent<ads::FreeCoin>();
    probe.addComponent<board::ResultPanel>();
    probe.addComponent<ads::BannerAdmanager>();
    // Clears whatever start-up and the new components logged, so that the count covers the one
    // failed show below.
    app->logs.clear();
    videos().show("rewardedVideo"); // nothing loaded for it: it fails
    EXPECT_EQ(count(ads::kAdFailed), 4u) << "the manager, two FreeCoins and the result panel";
    // The probe is persistent and would outlive a scene change, so it is destroyed here with its
    // listeners.
    probe.destroyImmediate();
}

// The panel asks for its video one frame after it opens, and only once per showing. It appears for
// this first match because the fixture sets the match interval to 1.
TEST_F(Placements, TheResultPanelShowsOneVideoAdvertPerShowing) {
    openLobby();
    ASSERT_TRUE(advertsLoaded());
    // A lobby video may be running by now; left open, it would be mistaken for the result panel's
    // own.
    if (advertShown()) app->tap("HouseAdvert/Close");
    app->engine.loadSceneNow("Board");
    app->engine.frame(0);
    app->engine.findByPath("Canvas")->getComponent<board::BoardScene>()->ShowWinner();
    EXPECT_FALSE(advertShown());
    // Opening the panel shows no advert within the same call; it takes this frame for the video to
    // start.
    app->engine.frame(0);
    EXPECT_EQ(videos().showing(), "video");
    app->screenshot("house-video-result.png");
    app->tap("HouseAdvert/Close");
    app->engine.frame(0);
    auto& panel = *app->object("Canvas/ResultPanel").getComponent<board::ResultPanel>();
    panel.OnVideoAdsReady("video");
    EXPECT_FALSE(advertShown()) << "ready again in the same showing: no second advert";
}

// Ties the banner's life to its holder object: hiding the holder hides the banner, showing it
// again requests a new one, and leaving the scene removes it.
TEST_F(Placements, TheSharePageBannerLoadsShowsAndHidesWithItsObject) {
    openLobby();
    ASSERT_TRUE(advertsLoaded());
    app->logs.clear();
    app->engine.loadSceneNow("ShareEarn");
    EXPECT_TRUE(app->logs.contains("Init banner"));
    app->engine.frame(0);
    EXPECT_TRUE(app->logs.contains("Show Ad")) << "the page's video asked for";
    EXPECT_FALSE(advertShown()) << "and not filled on this page";
    ASSERT_TRUE(settle([&] { return app->shown("HouseBanner"); }));
    EXPECT_TRUE(app->logs.contains("HandleAdLoaded event received"));

    engine::GameObject& holder = app->object("Canvas/BannerAd");
    holder.setActive(false);
    EXPECT_FALSE(app->shown("HouseBanner"));
    // Read after the first banner has loaded, so that the request made for the second showing is
    // the only one added.
    const int lists = server.listRequests();
    holder.setActive(true);
    ASSERT_TRUE(settle([&] { return app->shown("HouseBanner"); }));
    EXPECT_EQ(server.listRequests(), lists + 1) << "a new banner for the new showing";
    // A frame passes before the banners are counted, so that a released one is no longer among the
    // roots.
    app->engine.frame(0);
    std::size_t banners = 0;
    for (auto* root : app->engine.roots()) banners += root->name() == "HouseBanner" ? 1 : 0;
    EXPECT_EQ(banners, 1u) << "the previous one was released";

    app->engine.loadSceneNow("Lobby");
    app->engine.frame(0);
    EXPECT_FALSE(app->engine.findByPath("HouseBanner")) << "gone with its screen";
}

// With no banner to be had, the page makes one request, logs one failure and stays quiet for the
// next 30 s.
TEST_F(Placements, ABannerThatFailsToLoadIsNotTriedAgainUntilItsScreenIsShownAgain) {
    auto list = houseList();
    list.erase("banner");
    list.erase("video");
    server.setList(list);
    openLobby();
    // Waits for the rewarded video alone, because the list has no "video" entry left to become
    // ready.
    ASSERT_TRUE(settle([&] { return videos().isReady("rewardedVideo"); }));
    const int lists = server.listRequests();
    app->engine.loadSceneNow("ShareEarn");
    const std::string failed =
        "HandleFailedToReceiveAd event received with message: No fill: there is no banner advert.";
    ASSERT_TRUE(settle([&] { return app->logs.contains(failed); }));
    app->engine.advance(30);
    // The one extra request is the page's own; a retry on a timer would have raised the count
    // further.
    EXPECT_EQ(server.listRequests(), lists + 1);
    EXPECT_EQ(count(failed), 1u);
    EXPECT_FALSE(app->shown("HouseBanner"));
}

// Two ways to leave too early: the object is hidden while its advert loads, or the whole scene is
// replaced before the reply arrives. In both cases the late advert must stay off the screen.
TEST_F(Placements, AnAdvertThatLoadsAfterItsScreenWasLeftIsNotShown) {
    openLobby();
    ASSERT_TRUE(advertsLoaded());
    // Hidden while loading: the banner stays hidden with its object, the interstitial is not shown.
    app->engine.loadSceneNow("ShareEarn");
    // No frame runs between loading the scene and hiding the holder, so the banner's request is
    // still under way.
    app->object("Canvas/BannerAd").setActive(false);
    engine::GameObject& probe = app->engine.createPersistent("Probe");
    auto& interstitial = probe.addComponent<ads::InterstitialAdManager>();
    probe.setActive(false);
    // Waits until both adverts have really loaded; otherwise the checks below would pass merely
    // because nothing had arrived.
    ASSERT_TRUE(settle(
        [&] { return app->logs.contains("HandleAdLoaded event received") && interstitial.interstitial->isLoaded(); }));
    EXPECT_FALSE(app->shown("HouseBanner"));
    EXPECT_FALSE(advertShown()) << "the interstitial's screen was left before it came";
    probe.destroyImmediate();
    // Left before it loaded: its reply goes nowhere.
    const int lists = server.listRequests();
    // Both scenes load back to back without a frame between them, so the share page is gone before
    // its banner can arrive.
    app->engine.loadSceneNow("ShareEarn");
    app->engine.loadSceneNow("Offline");
    // The condition is never true, so this waits out the whole span and gives the late reply time
    // to come in.
    app->settleWithoutTime([] { return false; }, 0.5);
    // Proves that the share page did send a request, so the missing banner is not due to nothing
    // having been asked for.
    EXPECT_GT(server.listRequests(), lists);
    EXPECT_FALSE(advertShown());
    EXPECT_FALSE(app->engine.findByPath("HouseBanner"));
}

// The interstitial needs no tap to start: adding its manager to an active object loads it, and it
// appears on loading. It has no countdown, unlike the videos.
TEST_F(Placements, TheInterstitialIsShownAsSoonAsItHasLoaded) {
    openLobby();
    ASSERT_TRUE(advertsLoaded());
    engine::GameObject& probe = app->engine.createPersistent("Probe");
    probe.addComponent<ads::InterstitialAdManager>();
    ASSERT_TRUE(settle([&] { return advertShown(); }));
    EXPECT_FALSE(app->engine.findByPath("HouseAdvert/Countdown")) << "it can be closed at once";
    app->tap("HouseAdvert/Close");
    app->engine.frame(0);
    EXPECT_FALSE(advertShown());
    probe.destroyImmediate();
}

} // namespace
} // namespace talvine::testing
