#pragma once
// The mobile ads service: a banner view, an interstitial and a rewarded advert, each made for an ad
// unit id, loaded with a request and shown (the banner also hidden). Their events reach the
// component that made them as Callbacks it owns. One service is part of the run's services: the
// house adverts of our backend (HouseMobileAds.h) stand in for an advert network.
//
//   banner_ = service<ads::MobileAdsService>().createBanner(unitId, ads::AdSize::Banner, ads::AdPosition::Bottom);
//   banner_->subscribe({.loaded = {*this, [this] { banner_->show(); }}, ...});
//   banner_->loadAd(ads::AdRequest{});
//
// Destroying an advert object takes it off the screen and drops its events still to come.
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/Lifetime.h"

namespace talvine::ads {

// A default request: no targeting, no keywords; only where in the app the advert would come up
// (FrequencyCaps.h), which the service's frequency caps may hold back.
struct AdRequest {
    std::string_view slot;
};

struct AdSize {
    int width = 320; // density-independent pixels
    int height = 50;
    static const AdSize Banner; // the standard banner, 320 x 50
};
inline const AdSize AdSize::Banner{320, 50};

enum class AdPosition { Top, Bottom };

struct Reward {
    double amount = 0;
    std::string type;
};

class BannerView {
public:
    struct Events {
        engine::Callback<void()> loaded;
        engine::Callback<void(std::string message)> failedToLoad;
        engine::Callback<void()> opening; // the player tapped the banner
        engine::Callback<void()> closed;  // and came back to the app
        engine::Callback<void()> leavingApplication;
    };
    virtual ~BannerView() = default;
    virtual void subscribe(Events events) = 0;
    virtual void loadAd(const AdRequest& request) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
};

class InterstitialAd {
public:
    struct Events {
        engine::Callback<void()> loaded;
        engine::Callback<void(std::string message)> failedToLoad;
        engine::Callback<void()> opening;
        engine::Callback<void()> closed;
        engine::Callback<void()> leavingApplication;
    };
    virtual ~InterstitialAd() = default;
    virtual void subscribe(Events events) = 0;
    virtual void loadAd(const AdRequest& request) = 0;
    virtual bool isLoaded() const = 0;
    virtual void show() = 0;
};

class RewardedAd {
public:
    struct Events {
        engine::Callback<void()> loaded;
        engine::Callback<void(std::string message)> failedToLoad;
        engine::Callback<void()> opening;
        engine::Callback<void(std::string message)> failedToShow;
        engine::Callback<void()> closed;
        engine::Callback<void(Reward reward)> earnedReward;
    };
    virtual ~RewardedAd() = default;
    virtual void subscribe(Events events) = 0;
    virtual void loadAd(const AdRequest& request) = 0;
    virtual bool isLoaded() const = 0;
    // A rewarded advert is shown once; showing it again fails to show.
    virtual void show() = 0;
};

class MobileAdsService {
public:
    virtual ~MobileAdsService() = default;
    virtual std::unique_ptr<BannerView> createBanner(const std::string& unitId, AdSize size, AdPosition position) = 0;
    virtual std::unique_ptr<InterstitialAd> createInterstitial(const std::string& unitId) = 0;
    virtual std::unique_ptr<RewardedAd> createRewarded(const std::string& unitId) = 0;
};

// A service whose adverts never load (and so never show).
class NoMobileAds final : public MobileAdsService {
    struct Banner final : BannerView {
        void subscribe(Events) override {}
        void loadAd(const AdRequest&) override {}
        void show() override {}
        void hide() override {}
    };
    struct Interstitial final : InterstitialAd {
        void subscribe(Events) override {}
        void loadAd(const AdRequest&) override {}
        bool isLoaded() const override { return false; }
        void show() override {}
    };
    struct Rewarded final : RewardedAd {
        void subscribe(Events) override {}
        void loadAd(const AdRequest&) override {}
        bool isLoaded() const override { return false; }
        void show() override {}
    };

public:
    std::unique_ptr<BannerView> createBanner(const std::string&, AdSize, AdPosition) override {
        return std::make_unique<Banner>();
    }
    std::unique_ptr<InterstitialAd> createInterstitial(const std::string&) override {
        return std::make_unique<Interstitial>();
    }
    std::unique_ptr<RewardedAd> createRewarded(const std::string&) override { return std::make_unique<Rewarded>(); }
};

} // namespace talvine::ads
