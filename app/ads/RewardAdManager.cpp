/*
 * Offers a rewarded advert behind a button and passes an earned reward to the backend. onEnable
 * locks the button and starts a load, the loaded handler unlocks it after a delay, and Show
 * displays the advert. The earned event, not the closing of the advert, starts the reward request,
 * whose reply ends in ServerRequest.
 */
#include "ads/RewardAdManager.h"

#include <sstream>

#include "ads/VideoReward.h"
#include "core/BackendReply.h"
#include "core/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/ui/Button.h"

namespace talvine::ads {

void RewardAdManager::onEnable() {
    // Locked first, since the advert from an earlier showing is replaced below and the new one has
    // yet to load.
    if (PlayButton) PlayButton->interactable = false;
    rewardedAd = service<MobileAdsService>().createRewarded(adUnitId);
    rewardedAd->subscribe({.loaded = {*this, &RewardAdManager::HandleRewardedAdLoaded},
                           .failedToLoad = {*this, &RewardAdManager::HandleRewardedAdFailedToLoad},
                           .opening = {*this, &RewardAdManager::HandleRewardedAdOpening},
                           .failedToShow = {*this, &RewardAdManager::HandleRewardedAdFailedToShow},
                           .closed = {*this, &RewardAdManager::HandleRewardedAdClosed},
                           .earnedReward = {*this, &RewardAdManager::HandleUserEarnedReward}});
    rewardedAd->loadAd(AdRequest{});
}

void RewardAdManager::Show() {
    if (rewardedAd) rewardedAd->show();
}

void RewardAdManager::HandleRewardedAdLoaded() {
    log::info("HandleRewardedAdLoaded event received");
    startRoutine(enablePlayButton());
}

// Runs as a routine so that the wait doesn't block the main thread.
engine::Routine RewardAdManager::enablePlayButton() {
    co_await engine::WaitSeconds{1};
    if (PlayButton) PlayButton->interactable = true;
}

// The button stays locked after a failed load, as only the loaded handler leads to unlocking it;
// the next onEnable loads again.
void RewardAdManager::HandleRewardedAdFailedToLoad(std::string message) {
    log::info("HandleRewardedAdFailedToLoad event received with message: " + message);
}

void RewardAdManager::HandleRewardedAdOpening() {
    log::info("HandleRewardedAdOpening event received");
}

void RewardAdManager::HandleRewardedAdFailedToShow(std::string message) {
    log::info("HandleRewardedAdFailedToShow event received with message: " + message);
}

void RewardAdManager::HandleRewardedAdClosed() {
    log::info("HandleRewardedAdClosed event received");
}

void RewardAdManager::HandleUserEarnedReward(Reward reward) {
    // A stream writes a floating-point 10 as "10", where std::to_string would give "10.000000".
    // The amount goes into the log only; the request below doesn't carry it.
    std::ostringstream amount;
    amount << reward.amount;
    log::info("HandleRewardedAdRewarded event received for " + amount.str() + " " + reward.type);
    requestVideoReward(*this,
                       {*this, [this](bool success, std::string reply) { ServerRequest(success, std::move(reply)); }});
}

void RewardAdManager::ServerRequest(bool success, std::string body) {
    const auto reply = core::reply::read(success, body);
    if (!reply) return;                                    // failed, or nothing readable: no refresh
    core::GameManager::getInstance()->RefreshGameServer(); // refused rewards included
    if (!core::reply::ok(*reply)) tellRefusal(*this, *reply);
}

} // namespace talvine::ads
