#pragma once
// A full-screen interstitial, made and loaded each time its object is shown and shown as soon as it
// has loaded, without the player doing anything; the service's frequency caps for its slot decide
// whether one is filled.
#include <memory>
#include <string>
#include <string_view>

#include "platform/ads/MobileAds.h"
#include "platform/engine/Component.h"

namespace talvine::ads {

class InterstitialAdManager : public engine::Component {
public:
    std::string adUnitId;                         // the interstitial ad unit id (a setting)
    std::string_view slot;                        // where it stands (platform/ads/FrequencyCaps.h)
    std::unique_ptr<InterstitialAd> interstitial; // the interstitial advert

    void onEnable() override;

    void HandleOnAdLoaded();
    void HandleOnAdFailedToLoad(std::string) {}
    void HandleOnAdOpened() {}
    void HandleOnAdClosed() {}
    void HandleOnAdLeavingApplication() {}
};

} // namespace talvine::ads
