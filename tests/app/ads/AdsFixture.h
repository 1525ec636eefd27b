#pragma once
// The advert placements' tests: the real app with the real advert services over a loopback
// stand-in for the backend (tests/support/AdvertServer.h), which serves the house adverts and
// answers the reward requests; usage actions and refreshes are recorded, not sent.
#include <algorithm>

#include <gtest/gtest.h>

#include "AdvertServer.h"
#include "AppHarness.h"
#include "ads/VideoAdManager.h"
#include "core/VideoAdverts.h"
#include "platform/desktop/ads/HouseVideoAds.h"
#include "platform/ui/Button.h"
#include "scenes/AppServices.h"

namespace talvine::testing {

struct AdsFixture : ::testing::Test {
    AdvertServer server;
    std::unique_ptr<AppHarness> app;

    static nlohmann::json houseList() {
        return {{"video", {{{"image", "house-video.png"}, {"seconds", 5}}}},
                {"rewardedVideo", {{{"image", "house-reward.png"}, {"seconds", 15}}}},
                {"banner", {{{"image", "house-banner.png"}}}},
                {"interstitial", {{{"image", "house-interstitial.png"}}}},
                {"rewarded",
                 {{{"image", "house-reward.png"}, {"seconds", 10}, {"reward_amount", 5}, {"reward_type", "coins"}}}}};
    }

    // The frequency caps the advert services follow: the app's defaults unless a suite changes them.
    virtual void caps(settings::Settings&) {}

    void SetUp() override {
        server.setList(houseList());
        app = std::make_unique<AppHarness>(server.backendUrl(), "test-api-key", AppHarness::scratch("ads"));
        app->recordUsage = app->recordRefreshes = true;
        // The real advert services, and the app's own VideoAdManager in the slot the harness's counter holds.
        settings::Settings settings = settings::Settings::current();
        caps(settings);
        scenes::provideAdverts(app->engine, settings);
        app->engine.services().remove<core::VideoAdverts>();
    }
    void TearDown() override { app.reset(); }

    ads::HouseVideoAds& videos() {
        return dynamic_cast<ads::HouseVideoAds&>(app->engine.services().get<ads::VideoAdsService>());
    }
    // The lobby of user 12, before the house adverts have arrived.
    void openLobby() {
        app->launch("Lobby");
        app->user().ID = 12;
        app->engine.frame(0);
    }
    bool advertsLoaded() {
        return app->settleWithoutTime([&] { return videos().isReady("video") && videos().isReady("rewardedVideo"); });
    }
    // Frames that move no clock, until replies from the stand-in have come.
    bool settle(const std::function<bool()>& done) { return app->settleWithoutTime(done); }
    std::size_t count(const std::string& line) {
        auto texts = app->logs.texts();
        return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), line));
    }
    std::size_t rewardRequests() { return server.forms("VIDEO_REWARD").size(); }
    bool advertShown() { return app->shown("HouseAdvert"); }
    bool interactable(const std::string& path) { return app->object(path).getComponent<ui::Button>()->interactable; }
};

} // namespace talvine::testing
