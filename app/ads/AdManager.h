#pragma once
// The banner of a screen: a standard banner at the bottom, made and loaded each time its object is
// shown (the previous one is released), shown once loaded and hidden with its object.
#include <memory>
#include <string>

#include "platform/ads/MobileAds.h"
#include "platform/engine/Component.h"

namespace talvine::ads {

class AdManager : public engine::Component {
public:
    std::string adUnitId;                   // the banner ad unit id (a setting)
    std::unique_ptr<BannerView> bannerView; // the banner view

    void onEnable() override;
    void onDisable() override;

    void HandleAdLoaded();
    void HandleAdFailedToLoad(std::string message);
    void HandleAdOpened();
    void HandleAdClosed();
    void HandleAdLeavingApplication();
};

} // namespace talvine::ads
