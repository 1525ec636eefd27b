/*
 * Waits for the service to report its placement ready and then asks for one advert; ShowAds, set
 * at each showing of the object, is the permission that request uses up.
 */
#include "ads/BannerAdmanager.h"

#include "ads/VideoAdManager.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"

namespace talvine::ads {

void BannerAdmanager::awake() {
    log::info("Init banner");
    auto& adverts = service<VideoAdsService>();
    // Listening starts before initialize, so an early ready report isn't missed.
    holdUntilDestroyed(adverts.addListener(*this));
    adverts.initialize(gameId, false);
}

void BannerAdmanager::onEnable() {
    ShowAds = true;
}

void BannerAdmanager::OnVideoAdsReady(const std::string& placement) {
    if (placement != myPlacementId) return;
    log::info("Show Ad");
    if (!ShowAds) return;
    // Cleared before the call, so a repeated ready report asks for nothing more.
    ShowAds = false;
    service<VideoAdsService>().show(myPlacementId, slot);
}

void BannerAdmanager::OnVideoAdsDidFinish(const std::string& placement, ShowResult result) {
    if (placement == myPlacementId && result == ShowResult::Failed) log::warning(kAdFailed);
}

} // namespace talvine::ads
