/*
 * Keeps one banner per showing of its object. onEnable creates the view, connects the handlers and
 * starts the load; the loaded handler is what puts it on screen, and onDisable only hides it. The
 * view stays owned until the next onEnable replaces it, and the remaining handlers just log.
 */
#include "ads/AdManager.h"

#include "platform/engine/Engine.h"
#include "platform/log/Log.h"

namespace talvine::ads {

void AdManager::onEnable() {
    bannerView = service<MobileAdsService>().createBanner(adUnitId, AdSize::Banner, AdPosition::Bottom);
    // Connected before loadAd, so no event of this load can arrive without a handler.
    bannerView->subscribe({.loaded = {*this, &AdManager::HandleAdLoaded},
                           .failedToLoad = {*this, &AdManager::HandleAdFailedToLoad},
                           .opening = {*this, &AdManager::HandleAdOpened},
                           .closed = {*this, &AdManager::HandleAdClosed},
                           .leavingApplication = {*this, &AdManager::HandleAdLeavingApplication}});
    bannerView->loadAd(AdRequest{});
}

void AdManager::onDisable() {
    if (bannerView) bannerView->hide();
}

void AdManager::HandleAdLoaded() {
    log::info("HandleAdLoaded event received");
    // A load that ends after the screen was hidden leaves the banner hidden with it.
    if (bannerView && gameObject().activeInHierarchy()) bannerView->show();
}

// Nothing retries here: the next attempt is the load that the next onEnable starts.
void AdManager::HandleAdFailedToLoad(std::string message) {
    log::info("HandleFailedToReceiveAd event received with message: " + message);
}

void AdManager::HandleAdOpened() {
    log::info("HandleAdOpened event received");
}

void AdManager::HandleAdClosed() {
    log::info("HandleAdClosed event received");
}

void AdManager::HandleAdLeavingApplication() {
    log::info("HandleAdLeavingApplication event received");
}

} // namespace talvine::ads
