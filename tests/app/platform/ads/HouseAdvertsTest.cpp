// The house adverts: reading the backend's list, and both advert services built on it (readiness,
// showings with their countdown and close control, refusals, failed loads, banner, interstitial,
// rewarded advert, what the frequency caps hold back), on the engine's hand-advanced clock.
#include <algorithm>
#include <chrono>

#include <gtest/gtest.h>

#include "AdvertServer.h"
#include "Eventually.h"
#include "platform/ads/FrequencyCaps.h"
#include "platform/browser/Browser.h"
#include "platform/desktop/ads/AdScreen.h"
#include "platform/desktop/ads/HouseMobileAds.h"
#include "platform/desktop/ads/HouseVideoAds.h"
#include "platform/desktop/http/CurlHttpClient.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Input.h"
#include "platform/ui/Text.h"

namespace talvine::testing {
namespace {

using nlohmann::json;

// What a listener heard, one line per event.
struct Heard : ads::VideoAdsListener {
    std::vector<std::string> events;
    void OnVideoAdsReady(const std::string& p) override { events.push_back("ready " + p); }
    void OnVideoAdsDidError(const std::string& m) override { events.push_back("error " + m); }
    void OnVideoAdsDidStart(const std::string& p) override { events.push_back("start " + p); }
    void OnVideoAdsDidFinish(const std::string& p, ads::ShowResult r) override {
        events.push_back("finish " + p +
                         (r == ads::ShowResult::Finished  ? " finished"
                          : r == ads::ShowResult::Skipped ? " skipped"
                                                          : " failed"));
    }
    // Hands over the events and leaves the list empty, so each check sees just what happened since
    // the previous take.
    std::vector<std::string> take() { return std::exchange(events, {}); }
};

// The list most tests start from. The video entry has no seconds, so its showing runs for the
// service's own 5 s, while rewardedVideo runs for 15 s. Two entries have no link on purpose where
// a test needs a picture that cannot be tapped or a plain interstitial. rewardedVideo and rewarded
// are separate placements: the first belongs to the video service, the second to the mobile one
// and carries the reward.
json videoList() {
    return {{"video", {{{"image", "house-video.png"}, {"link", "https://example.com/play"}}}},
            {"rewardedVideo", {{{"image", "house-reward.png"}, {"seconds", 15}}}},
            {"banner", {{{"image", "house-banner.png"}, {"link", "https://example.com/banner"}}}},
            {"interstitial", {{{"image", "house-interstitial.png"}}}},
            {"rewarded",
             {{{"image", "house-reward.png"}, {"seconds", 10}, {"reward_amount", 5}, {"reward_type", "coins"}}}}};
}

// Both services share one source, one server and one engine. The members' order matters: video and
// mobile come last and so are destroyed first, while the source and the engine they were built on
// still exist.
struct HouseAds : ::testing::Test {
    AdvertServer server;
    log::LogCapture logs;
    engine::Engine engine;
    std::vector<std::string> opened;
    std::shared_ptr<ads::HouseAdverts> source;
    std::unique_ptr<ads::HouseVideoAds> video;
    std::unique_ptr<ads::HouseMobileAds> mobile;

    void SetUp() override {
        log::setConsole(false);
        // A test may put another list in its place, as long as it does so before its first load.
        server.setList(videoList());
        // Links are recorded in opened instead of going to a real browser, which lets the tap
        // tests check the exact address.
        engine.services().provide(
            std::make_shared<browser::Browser>([this](const std::string& u) { opened.push_back(u); }));
        source =
            std::make_shared<ads::HouseAdverts>(std::make_shared<http::CurlHttpClient>(),
                                                ads::HouseAdverts::listUrlFor(server.backendUrl()), engine.mainQueue());
        video = std::make_unique<ads::HouseVideoAds>(engine, source);
        mobile = std::make_unique<ads::HouseMobileAds>(engine, source);
    }
    // Clears away whatever a test left on the screen. This runs before the fixture's members are
    // destroyed, so the closing frame still finds the services alive.
    void TearDown() override {
        for (auto* root : engine.roots()) root->destroyImmediate();
        engine.frame(0);
    }

    // Replies take real time; frames that do not move the clock wait for them.
    bool settle(const std::function<bool()>& done) {
        // The source was given the engine's main queue, so replies are delivered through frames.
        // Frames of zero length keep countdowns and cap intervals where the test put them, however
        // long the server takes. The 10 seconds are real time.
        return test::eventually(done, std::chrono::seconds(10), [&] { engine.frame(0); });
    }
    // Null when no advert is on the screen, so the tests use it as a yes or no.
    engine::GameObject* advert() { return engine.findByPath("HouseAdvert"); }
    // Needs an advert with a countdown on the screen, since the lookup is dereferenced unchecked.
    // The interstitial has none.
    std::string countdown() { return engine.findByPath("HouseAdvert/Countdown")->getComponent<ui::Text>()->text; }
    // The object at the path must exist, as it is dereferenced before the tap is tried. A failed
    // assertion here ends just this helper, and the test itself goes on.
    void tap(const std::string& path) {
        std::string error;
        ASSERT_TRUE(ui::tapObject(engine, *engine.findByPath(path), error)) << path << ": " << error;
    }
    // Waits for both placements, then drops the ready events, so that the checks that follow begin
    // with the first show. The wait looks at isReady and not at the events, because the pictures
    // may arrive in either order.
    void loadVideos(Heard& heard) {
        video->initialize("1234567", false);
        ASSERT_TRUE(settle([&] { return video->isReady("video") && video->isReady("rewardedVideo"); }));
        heard.take();
    }
};

TEST(HouseList, EntriesThatCannotBeUsedAreLeftOut) {
    const std::string base = "http://127.0.0.1:1/public/V0.5/media/";
    std::string why;
    // Valid JSON is not enough: an array and a bare string are refused too, because the top level
    // must be an object keyed by placement.
    for (const char* unreadable : {"", "[]", "not json", "\"text\"", "{\"video\": "}) {
        EXPECT_FALSE(ads::parseHouseList(unreadable, base, why)) << unreadable;
        EXPECT_FALSE(why.empty());
    }
    EXPECT_FALSE(ads::parseHouseList(std::string(ads::kMaxListBytes + 1, ' '), base, why));

    // All eleven entries are usable on their own, so the limit per placement alone decides how
    // many remain.
    json eleven = json::array();
    for (int i = 0; i < 11; ++i) eleven.push_back({{"image", "a.png"}});
    // Of the nine video entries two survive. A picture must be a plain file name or a web address,
    // with a picture's ending; a path with a directory, a number, a file address or no picture at
    // all drops the entry. A bad link or length costs just that field, which is why the second
    // entry stays.
    const json list = {
        {"video",
         {{{"image", "house-video.png"}, {"link", "https://example.com/x"}, {"seconds", 7}},
          {{"image", "https://cdn.example.com/a.jpg"}, {"link", "javascript:alert(1)"}, {"seconds", 600}},
          {{"image", "../secret.png"}},
          {{"image", "sub/a.png"}},
          {{"image", "a.txt"}},
          {{"image", 5}},
          {{"link", "https://example.com/no-picture"}},
          "not an entry",
          {{"image", "file:///etc/passwd"}}}},
        {"rewarded", {{{"image", "r.png"}, {"reward_amount", -3}, {"reward_type", std::string(40, 'x')}}}},
        {"banner", eleven},
        {"interstitial", "not a list"},
        {"popup", {{{"image", "a.png"}}}}};
    auto parsed = ads::parseHouseList(list.dump(), base, why);
    ASSERT_TRUE(parsed);
    const auto& videos = parsed->at("video");
    ASSERT_EQ(videos.size(), 2u);
    // A plain name is completed with the base address, while a full web address, as in the second
    // entry, is kept as it is.
    EXPECT_EQ(videos[0].image, base + "house-video.png");
    EXPECT_EQ(videos[0].link, "https://example.com/x");
    EXPECT_EQ(videos[0].seconds, 7);
    EXPECT_EQ(videos[1].image, "https://cdn.example.com/a.jpg");
    EXPECT_EQ(videos[1].link, "") << "only web links open";
    EXPECT_EQ(videos[1].seconds, 0) << "out of range: the service's own length";
    // An unusable reward falls back to a default instead of dropping the entry: -3 becomes 1, and
    // the type of 40 characters becomes coins.
    EXPECT_EQ(parsed->at("rewarded")[0].reward.amount, 1);
    EXPECT_EQ(parsed->at("rewarded")[0].reward.type, "coins");
    EXPECT_EQ(parsed->at("banner").size(), ads::kMaxAdvertsPerPlacement);
    // Either a missing placement or an empty one will do for a value that is not a list.
    EXPECT_FALSE(parsed->contains("interstitial") && !parsed->at("interstitial").empty());
    // Its entry is well formed, so it is the unknown placement name that keeps it out.
    EXPECT_FALSE(parsed->contains("popup"));
}

TEST_F(HouseAds, EachPlacementIsReportedReadyOnceAndALaterListenerHearsOfThemOnTheNextFrame) {
    Heard first, second;
    // The returned handle keeps the listener registered, so it has to be held for as long as
    // events are expected.
    auto a = video->addListener(first);
    auto b = video->addListener(second);
    EXPECT_FALSE(video->isReady(""));
    video->initialize("1234567", false);
    // The second call is ignored: the first id stays and the list is still requested once.
    video->initialize("7654321", false);
    ASSERT_TRUE(settle([&] { return first.events.size() == 2; }));
    for (Heard* h : {&first, &second}) {
        auto events = h->take();
        // Each placement reports when its own picture has arrived, so the order is not fixed and
        // the events are sorted before comparing.
        std::sort(events.begin(), events.end());
        EXPECT_EQ(events, (std::vector<std::string>{"ready rewardedVideo", "ready video"}));
    }
    EXPECT_EQ(server.listRequests(), 1);
    EXPECT_EQ(video->gameId(), "1234567");

    Heard late;
    auto c = video->addListener(late);
    EXPECT_TRUE(late.events.empty()) << "not while it registers";
    engine.frame(0);
    // No sorting here: both placements are ready by now, and the late listener is told of them in
    // a fixed order.
    EXPECT_EQ(late.take(), (std::vector<std::string>{"ready video", "ready rewardedVideo"}));
    EXPECT_TRUE(first.events.empty());
    // One that leaves before the next frame hears nothing.
    Heard gone;
    { auto d = video->addListener(gone); }
    engine.frame(0);
    EXPECT_TRUE(gone.events.empty());
}

TEST_F(HouseAds, AShowingCountsDownAndFinishesWhenWatchedOrIsSkippedWhenClosedBefore) {
    Heard heard;
    auto held = video->addListener(heard);
    loadVideos(heard);

    video->show("video");
    EXPECT_EQ(heard.take(), std::vector<std::string>{"start video"});
    ASSERT_TRUE(advert());
    EXPECT_EQ(countdown(), "Ends in 5 s");
    EXPECT_FALSE(video->isReady("")) << "nothing else while one is on the screen";
    // Half of the 5 s is left, and 2.5 is rounded up to 3, so the text does not promise an earlier
    // end than the real one.
    engine.advance(2.5);
    EXPECT_EQ(countdown(), "Ends in 3 s");
    // Brings the total to 5.1 s, just past the end. No tap is needed: a showing that has run its
    // time closes itself.
    engine.advance(2.6);
    EXPECT_EQ(heard.take(), std::vector<std::string>{"finish video finished"});
    EXPECT_FALSE(advert());
    EXPECT_TRUE(video->isReady("video")) << "a house advert can be shown again";

    video->show("rewardedVideo");
    EXPECT_EQ(countdown(), "Reward in 15 s");
    EXPECT_TRUE(engine.findByPath("HouseAdvert/Hint")->activeInHierarchy());
    // With 0.1 s of the 15 left, closing still counts as skipped; there is no rounding in the
    // player's favour.
    engine.advance(14.9);
    tap("HouseAdvert/Close");
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"start rewardedVideo", "finish rewardedVideo skipped"}));
    // The finish event comes with the tap itself, but the advert's object is looked for after a
    // frame has passed.
    engine.frame(0);
    EXPECT_FALSE(advert());
}

TEST_F(HouseAds, AShowingThatCannotStartFinishesFailedAndLeavesTheOneOnTheScreen) {
    Heard heard;
    auto held = video->addListener(heard);
    // Nothing has been initialized yet. A refused show still ends in a finish event after its
    // error, so a caller waiting for the finish is not left hanging.
    video->show("video");
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"error No advert is ready for video.", "finish video failed"}));
    loadVideos(heard);
    video->show("video");
    video->show("rewardedVideo");
    // This service has no banner to show, yet the reason given is the advert on the screen: that
    // check comes first. Once the screen is free, the same call below reports that no advert is
    // ready.
    video->show("banner");
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"start video", "error Another advert is being shown.",
                                                      "finish rewardedVideo failed",
                                                      "error Another advert is being shown.", "finish banner failed"}));
    // The two refused calls neither ended nor prolonged the first showing, which finishes on its
    // own time.
    engine.advance(5.1);
    EXPECT_EQ(heard.take(), std::vector<std::string>{"finish video finished"});
    video->show("banner");
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"error No advert is ready for banner.", "finish banner failed"}));
}

TEST_F(HouseAds, AFailedLoadIsReportedOnceAndNotTriedAgain) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string error;
    };
    // The first case fails at the list and the second after it, at the picture, so each has its
    // own message.
    const std::vector<Case> cases = {
        {"unreadable list", [&] { server.setListBody("<html>"); },
         "error The adverts could not be loaded: the advert list is not readable"},
        {"missing picture",
         [&] {
             server.setList({{"video", {{{"image", "missing.png"}}}}});
         },
         "error No video advert could be loaded: HTTP status 404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Each case needs a new service, since one that has failed does not load again.
        auto service = std::make_unique<ads::HouseVideoAds>(engine, source);
        Heard heard;
        auto held = service->addListener(heard);
        // The server is shared by the cases, so requests are counted from here. The source asks
        // for the list again for each service, which makes the expected difference one.
        const int before = server.listRequests();
        service->initialize("1", false);
        ASSERT_TRUE(settle([&] { return !heard.events.empty(); }));
        EXPECT_EQ(heard.take(), std::vector<std::string>{c.error});
        service->initialize("1", false);
        // Gives a retry that should not happen fifty frames to show itself, as a second request or
        // a second error.
        for (int i = 0; i < 50; ++i) engine.frame(0);
        EXPECT_EQ(server.listRequests(), before + 1);
        EXPECT_TRUE(heard.events.empty());
        EXPECT_FALSE(service->isReady(""));
    }
    // No backend configured: nothing goes out.
    auto none = std::make_shared<ads::HouseAdverts>(std::make_shared<http::CurlHttpClient>(), "", engine.mainQueue());
    ads::HouseVideoAds offline(engine, none);
    Heard heard;
    auto held = offline.addListener(heard);
    offline.initialize("1", false);
    // One frame is enough, without settle: with no address there is no reply to wait for.
    engine.frame(0);
    EXPECT_EQ(heard.take(),
              std::vector<std::string>{"error The adverts could not be loaded: no advert server is configured"});
}

TEST_F(HouseAds, TappingAnAdvertOpensItsLinkAndOneWithoutALinkCannotBeTapped) {
    Heard heard;
    auto held = video->addListener(heard);
    loadVideos(heard);
    video->show("video");
    // Opening the link does not end the showing. The advert stays until it is closed, and closing
    // it early still counts as skipped.
    tap("HouseAdvert/Picture");
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/play"});
    tap("HouseAdvert/Close");
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"start video", "finish video skipped"}));
    engine.frame(0);
    video->show("rewardedVideo");
    std::string error;
    // The picture is there, so the lookup succeeds; it is the tap that is refused. tap() would
    // turn that refusal into a test failure, hence the direct call.
    EXPECT_FALSE(ui::tapObject(engine, *engine.findByPath("HouseAdvert/Picture"), error));
}

// Collects the mobile adverts' events as text. The callbacks capture this, so the object must stay
// where it is for as long as they may be called.
struct MobileHeard {
    std::vector<std::string> events;
    engine::Lifetime life;
    const engine::Lifetime& lifetime() const { return life; }
    engine::Callback<void()> note(std::string what) {
        return {*this, [this, what] { events.push_back(what); }};
    }
    // Joins the event's name and its message with a space, so a failed load reads "failed No fill:
    // ..." in the expected lists.
    engine::Callback<void(std::string)> noteWith(std::string what) {
        return {*this, [this, what](std::string m) { events.push_back(what + " " + m); }};
    }
    std::vector<std::string> take() { return std::exchange(events, {}); }
};

TEST_F(HouseAds, TheBannerLoadsShowsHidesAndGoesWithItsObject) {
    MobileHeard heard;
    auto banner = mobile->createBanner("ca-app-pub-1/1", ads::AdSize::Banner, ads::AdPosition::Bottom);
    // The callbacks go by position: loaded, failed, opening, closed, leaving. The order in which
    // they are heard differs, with leaving before closed.
    banner->subscribe({heard.note("loaded"), heard.noteWith("failed"), heard.note("opening"), heard.note("closed"),
                       heard.note("leaving")});
    banner->loadAd({});
    ASSERT_TRUE(settle([&] { return !heard.events.empty(); }));
    EXPECT_EQ(heard.take(), std::vector<std::string>{"loaded"});
    EXPECT_FALSE(engine.findByPath("HouseBanner")) << "shown only when asked";
    banner->show();
    engine::GameObject* strip = engine.findByPath("HouseBanner");
    ASSERT_TRUE(strip && strip->activeInHierarchy());
    EXPECT_EQ(strip->size.x, 640);
    EXPECT_EQ(strip->position.y, 1280 - 50) << "the standard banner at the bottom";
    banner->hide();
    EXPECT_FALSE(strip->activeInHierarchy());
    banner->show();
    EXPECT_TRUE(strip->activeInHierarchy());

    tap("HouseBanner/Picture");
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/banner"});
    // The link leads out of the app. Losing and regaining the focus plays the trip to the browser
    // and back, after which closed has followed opening and leaving.
    engine.setFocus(false);
    engine.setFocus(true);
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"opening", "leaving", "closed"}));

    // The strip belongs to the banner object: letting go of it takes the strip off the screen,
    // with no call to hide.
    banner.reset();
    engine.frame(0);
    EXPECT_FALSE(engine.findByPath("HouseBanner"));
}

TEST_F(HouseAds, ALoadWithoutAnAdvertOfItsKindFailsAndIsNotTriedAgain) {
    // The list itself is readable and has a usable entry, so the failure comes from the missing
    // kind and not from the load.
    server.setList({{"video", {{{"image", "house-video.png"}}}}});
    MobileHeard heard;
    auto banner = mobile->createBanner("unit", ads::AdSize::Banner, ads::AdPosition::Bottom);
    banner->subscribe({.loaded = heard.note("loaded"), .failedToLoad = heard.noteWith("failed")});
    banner->loadAd({});
    ASSERT_TRUE(settle([&] { return !heard.events.empty(); }));
    EXPECT_EQ(heard.take(), std::vector<std::string>{"failed No fill: there is no banner advert."});
    // Showing after a failed load puts nothing on the screen and does not start another request,
    // as the count below confirms.
    banner->show();
    for (int i = 0; i < 30; ++i) engine.frame(0);
    EXPECT_FALSE(engine.findByPath("HouseBanner"));
    EXPECT_EQ(server.listRequests(), 1);
}

TEST_F(HouseAds, TheInterstitialCoversTheScreenUntilClosedOnceAPerLoad) {
    MobileHeard heard;
    auto interstitial = mobile->createInterstitial("unit");
    interstitial->subscribe({heard.note("loaded"), heard.noteWith("failed"), heard.note("opening"),
                             heard.note("closed"), heard.note("leaving")});
    // Too early a show is silent: no event for it appears in the list at the end, unlike with the
    // rewarded advert, which reports it.
    interstitial->show();
    EXPECT_FALSE(advert()) << "nothing loaded yet";
    interstitial->loadAd({});
    ASSERT_TRUE(settle([&] { return interstitial->isLoaded(); }));
    interstitial->show();
    ASSERT_TRUE(advert());
    EXPECT_FALSE(engine.findByPath("HouseAdvert/Countdown")) << "it can be closed at once";
    // The load is used up by showing, not by closing: the advert is still on the screen here.
    EXPECT_FALSE(interstitial->isLoaded());
    tap("HouseAdvert/Close");
    engine.frame(0);
    EXPECT_FALSE(advert());
    // A new show needs a new load, so this one does nothing and adds no second opening.
    interstitial->show();
    EXPECT_FALSE(advert());
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"loaded", "opening", "closed"}));
}

TEST_F(HouseAds, TheRewardedAdvertRewardsOnlyWhenWatchedToTheEnd) {
    MobileHeard heard;
    std::vector<ads::Reward> rewards;
    auto rewarded = mobile->createRewarded("unit");
    // Six callbacks here, again by position, with the failure to show between opening and closed,
    // and the reward last.
    rewarded->subscribe({heard.note("loaded"),
                         heard.noteWith("failed"),
                         heard.note("opening"),
                         heard.noteWith("failed to show"),
                         heard.note("closed"),
                         {heard, [&](ads::Reward r) { rewards.push_back(r); }}});
    rewarded->show();
    EXPECT_EQ(heard.take(), std::vector<std::string>{"failed to show The rewarded advert is not loaded."});

    rewarded->loadAd({});
    ASSERT_TRUE(settle([&] { return rewarded->isLoaded(); }));
    rewarded->show();
    EXPECT_EQ(countdown(), "Reward in 10 s");
    // Stops 0.1 s short of the 10 s, so closing brings no reward.
    engine.advance(9.9);
    tap("HouseAdvert/Close");
    EXPECT_TRUE(rewards.empty());
    // Closing early has used up the load all the same, so the player cannot try again for the
    // reward without loading anew.
    rewarded->show();
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"loaded", "opening", "closed",
                                                      "failed to show The rewarded advert is not loaded."}));

    rewarded->loadAd({});
    ASSERT_TRUE(settle([&] { return rewarded->isLoaded(); }));
    rewarded->show();
    // Just past the 10 s: the reward is given once, with the amount and type from the list, and
    // the advert closes by itself.
    engine.advance(10.05);
    ASSERT_EQ(rewards.size(), 1u);
    EXPECT_EQ(rewards[0].amount, 5);
    EXPECT_EQ(rewards[0].type, "coins");
    // The same events as after closing early. The reward callback alone tells the two endings
    // apart.
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"loaded", "opening", "closed"}));
    engine.frame(0);
    EXPECT_FALSE(advert());
}

TEST_F(HouseAds, WhatTheFrequencyCapsHoldBackEndsAsANoFillAndWhatThePlayerAsksForNeverIs) {
    // One set of caps for both services, with the app's defaults (180 s between unasked adverts).
    auto caps = std::make_shared<ads::FrequencyCaps>(engine, settings::Settings{});
    // The fixture's own services were built without caps, so this test makes its own pair around
    // the shared object.
    ads::HouseVideoAds videos(engine, source, caps);
    ads::HouseMobileAds adverts(engine, source, caps);
    Heard heard;
    auto held = videos.addListener(heard);
    videos.initialize("1", false);
    ASSERT_TRUE(settle([&] { return videos.isReady("video") && videos.isReady("rewardedVideo"); }));
    heard.take();

    videos.show("video", ads::slot::Lobby);
    engine.advance(5.1);
    // Comes 5.1 s after the first showing began, well inside the 180 s. The video is loaded, so
    // the caps alone refuse it.
    videos.show("video", ads::slot::Lobby);
    // Asked for at the same moment, but rewarded: the player chose it, so the interval does not
    // apply.
    videos.show("rewardedVideo");
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"start video", "finish video finished",
                                                      "error No fill for video now: the frequency caps hold it back.",
                                                      "finish video failed", "start rewardedVideo"}));
    tap("HouseAdvert/Close");
    engine.frame(0);

    MobileHeard heardMobile;
    auto interstitial = adverts.createInterstitial("unit");
    interstitial->subscribe({.loaded = heardMobile.note("loaded"), .failedToLoad = heardMobile.noteWith("failed")});
    // The caps are asked when the interstitial loads, so their refusal arrives as a failed load
    // and not at show.
    interstitial->loadAd({});
    auto rewarded = adverts.createRewarded("unit");
    rewarded->subscribe(
        {.loaded = heardMobile.note("rewarded loaded"), .opening = heardMobile.note("rewarded opening")});
    rewarded->loadAd({});
    // Waits for one event from each advert, the refusal and the load. Either may come first, hence
    // the sorting below.
    ASSERT_TRUE(settle([&] { return heardMobile.events.size() == 2; }));
    rewarded->show();
    std::vector<std::string> events = heardMobile.take();
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<std::string>{"failed No fill: the frequency caps hold the interstitial back.",
                                                "rewarded loaded", "rewarded opening"}))
        << "the interval since the video holds the interstitial back; the rewarded advert comes";
}

} // namespace
} // namespace talvine::testing
