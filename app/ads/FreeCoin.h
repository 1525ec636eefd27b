#pragma once
// Free coins for a watched "rewardedVideo": the button it sits on shows the video, and the video
// also starts by itself the first time the service reports it ready after each showing. Every
// finished showing of the placement (also one the lobby's video button started) asks the backend
// for the reward; the refresh that follows shows the new balance.
#include <string>

#include "platform/ads/VideoAds.h"
#include "platform/engine/Component.h"

namespace talvine::ui {
class Button;
}

namespace talvine::ads {

class FreeCoin : public engine::Component, public VideoAdsListener {
public:
    ui::Button* myButton = nullptr;
    std::string gameId;
    std::string myPlacementId = "rewardedVideo";
    bool ShowAds = false;

    void ShowRewardedVideo();
    void requestReward();
    void getResponse(bool success, std::string reply);

    void awake() override;
    void onEnable() override;

    void OnVideoAdsReady(const std::string& placement) override;
    void OnVideoAdsDidError(const std::string&) override {}
    void OnVideoAdsDidStart(const std::string&) override {}
    void OnVideoAdsDidFinish(const std::string& placement, ShowResult result) override;
};

} // namespace talvine::ads
