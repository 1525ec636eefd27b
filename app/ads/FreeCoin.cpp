/*
 * Turns a finished rewarded video into coins credited by the backend. The video starts from the
 * button or from a ready report while ShowAds is armed; the service then reports the result, and a
 * finished one leads through requestReward to getResponse, which refreshes the user record or
 * tells the player why not.
 */
#include "ads/FreeCoin.h"

#include "ads/VideoAdManager.h"
#include "ads/VideoReward.h"
#include "core/BackendReply.h"
#include "core/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/ui/Button.h"

namespace talvine::ads {

void FreeCoin::awake() {
    // Registered until the screen goes, shown or hidden.
    auto& adverts = service<VideoAdsService>();
    holdUntilDestroyed(adverts.addListener(*this));
    adverts.initialize(gameId, false);
}

void FreeCoin::onEnable() {
    myButton = gameObject().getComponent<ui::Button>();
    if (myButton) {
        myButton->onClick([this] { ShowRewardedVideo(); }); // the button lives on this object, with this
        myButton->interactable = true;
    }
    ShowAds = true;
}

void FreeCoin::ShowRewardedVideo() {
    auto& adverts = service<VideoAdsService>();
    if (adverts.isReady(""))
        adverts.show(myPlacementId);
    else
        log::info(kAdNotReady);
}

void FreeCoin::OnVideoAdsReady(const std::string& placement) {
    log::info("Ad is ready");
    if (placement != myPlacementId || !ShowAds) return;
    // One automatic start per onEnable; the button doesn't look at this flag and can show the
    // video again.
    ShowAds = false;
    service<VideoAdsService>().show(myPlacementId);
}

void FreeCoin::OnVideoAdsDidFinish(const std::string& placement, ShowResult result) {
    // The listener hears about other placements too, such as the lobby's "video", and those must
    // not earn a reward.
    if (placement != myPlacementId) return;
    if (result == ShowResult::Failed) log::warning(kAdFailed);
    // Any result other than Finished ends here without a request.
    if (result == ShowResult::Finished) requestReward();
}

void FreeCoin::requestReward() {
    requestVideoReward(*this,
                       {*this, [this](bool success, std::string reply) { getResponse(success, std::move(reply)); }});
}

void FreeCoin::getResponse(bool success, std::string body) {
    const auto reply = core::reply::read(success, body);
    if (!reply) return; // a transport failure is the channel's to handle
    if (core::reply::ok(*reply))
        core::GameManager::getInstance()->RefreshGameServer();
    else
        tellRefusal(*this, *reply);
}

} // namespace talvine::ads
