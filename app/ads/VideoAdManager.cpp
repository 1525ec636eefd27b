#include "ads/VideoAdManager.h"

#include "core/BoardDelegate.h"
#include "platform/ads/FrequencyCaps.h"
#include "platform/log/Log.h"

namespace talvine::ads {

void VideoAdManager::awake() {
    // A later copy (every scene that can come first carries one) destroys itself and does nothing else.
    if (!engine::claimSingleInstance(*this)) return;
    if (!findService<core::VideoAdverts>()) holdUntilDestroyed(engine().services().attach<core::VideoAdverts>(*this));
    auto& adverts = service<VideoAdsService>();
    holdUntilDestroyed(adverts.addListener(*this));
    adverts.initialize(gameId, false);
    subscribeUntilDestroyed(core::BoardDelegate::onVarifyOTP, &VideoAdManager::onVarifyOTP);
}

void VideoAdManager::showIfReady(const std::string& placement, std::string_view slot) {
    auto& adverts = service<VideoAdsService>();
    if (adverts.isReady(""))
        adverts.show(placement, slot);
    else
        log::info(kAdNotReady);
}

void VideoAdManager::showVideoAds() {
    showIfReady(VideoId, slot::Lobby);
}

void VideoAdManager::showRewardVideo() {
    showIfReady(rewardVideoId, {});
}

void VideoAdManager::onVarifyOTP() {
    // A verified code is a new account: its first minutes go without adverts it did not ask for.
    if (auto* caps = findService<FrequencyCaps>()) caps->signedUp();
}

void VideoAdManager::OnVideoAdsReady(const std::string&) {
    log::info("Ad is ready");
}

void VideoAdManager::OnVideoAdsDidFinish(const std::string& placement, ShowResult result) {
    if (placement == rewardVideoId && result == ShowResult::Failed) log::warning(kAdFailed);
}

} // namespace talvine::ads
