/*
 * Requests an interstitial whenever its object is enabled and shows it from the loaded event; the
 * handlers for failure, opening, closing and leaving are empty.
 */
#include "ads/InterstitialAdManager.h"

#include "platform/engine/Engine.h"

namespace talvine::ads {

void InterstitialAdManager::onEnable() {
    // Assigning here destroys the advert kept from the previous enable.
    interstitial = service<MobileAdsService>().createInterstitial(adUnitId);
    // The handlers are attached before loadAd, so even a load that finishes at once is heard.
    interstitial->subscribe({.loaded = {*this, &InterstitialAdManager::HandleOnAdLoaded},
                             .failedToLoad = {*this, &InterstitialAdManager::HandleOnAdFailedToLoad},
                             .opening = {*this, &InterstitialAdManager::HandleOnAdOpened},
                             .closed = {*this, &InterstitialAdManager::HandleOnAdClosed},
                             .leavingApplication = {*this, &InterstitialAdManager::HandleOnAdLeavingApplication}});
    interstitial->loadAd(AdRequest{.slot = slot});
}

void InterstitialAdManager::HandleOnAdLoaded() {
    // Not over a screen that was left while the advert loaded.
    if (interstitial && gameObject().activeInHierarchy()) interstitial->show();
}

} // namespace talvine::ads
