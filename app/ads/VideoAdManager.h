#pragma once
// The app's one video-ads listener for the whole run: it asks for the full-screen "video" advert each
// time the lobby is shown (the service's frequency caps decide whether it comes) and shows the
// "rewardedVideo" behind the lobby's video button. It requests no reward itself: a finished rewarded
// showing is rewarded by the screens' FreeCoin. It tells the caps when the player has signed up.
//
// Other layers reach it as the run's core::VideoAdverts (unless a test put its own there).
#include <string>
#include <string_view>

#include "core/VideoAdverts.h"
#include "platform/ads/VideoAds.h"
#include "platform/engine/Engine.h"

namespace talvine::ads {

class VideoAdManager : public engine::Component, public VideoAdsListener, public core::VideoAdverts {
public:
    static VideoAdManager* getInstance() { return engine::instanceOf<VideoAdManager>(); }

    std::string gameId;
    std::string rewardVideoId = "rewardedVideo";
    std::string VideoId = "video";

    void showVideoAds() override;
    void showRewardVideo() override;

    void awake() override;

    void OnVideoAdsReady(const std::string& placement) override;
    void OnVideoAdsDidError(const std::string&) override {}
    void OnVideoAdsDidStart(const std::string&) override {}
    void OnVideoAdsDidFinish(const std::string& placement, ShowResult result) override;

private:
    void showIfReady(const std::string& placement, std::string_view slot);
    void onVarifyOTP();
};

// The log lines the advert components share.
inline constexpr const char* kAdNotReady = "Interstitial ad not ready at the moment! Please try again later!";
inline constexpr const char* kAdFailed = "The ad did not finish due to an error.";

} // namespace talvine::ads
