#pragma once
// A screen's own "video" advert: asked for by itself once per showing of its object, the first time
// the video-ads service reports the placement ready; the service's frequency caps for its slot
// decide whether it comes.
#include <string>
#include <string_view>

#include "platform/ads/VideoAds.h"
#include "platform/engine/Component.h"

namespace talvine::ads {

class BannerAdmanager : public engine::Component, public VideoAdsListener {
public:
    std::string gameId;
    std::string myPlacementId = "video";
    std::string_view slot; // where it stands (platform/ads/FrequencyCaps.h)
    bool ShowAds = false;

    void awake() override;
    void onEnable() override;

    void OnVideoAdsReady(const std::string& placement) override;
    void OnVideoAdsDidError(const std::string&) override {}
    void OnVideoAdsDidStart(const std::string&) override {}
    void OnVideoAdsDidFinish(const std::string& placement, ShowResult result) override;
};

} // namespace talvine::ads
