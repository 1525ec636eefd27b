#pragma once
// The mobile ads service over the house adverts: a banner strip, a full-screen interstitial (closed
// at once by its close control) and a rewarded advert with a countdown, which reports the reward
// only when watched to the end. Each load fetches the list again (so a change of the backend's list
// shows at the next load) and takes the next advert of its kind; a failed load reports its failure
// and is not tried again. An interstitial is filled only as the frequency caps allow (a load they
// hold back fails as a no fill); a rewarded advert, which the player asks for, always is.
#include <memory>
#include <string>

#include "platform/ads/FrequencyCaps.h"
#include "platform/ads/MobileAds.h"
#include "platform/desktop/ads/HouseAdverts.h"

namespace talvine::engine {
class Engine;
}

namespace talvine::ads {

class HouseMobileAds final : public MobileAdsService {
public:
    // How long a rewarded advert runs when the list does not say.
    static constexpr int kRewardedSeconds = 15;

    // caps: the frequency caps the interstitials follow; none: every request is filled.
    HouseMobileAds(engine::Engine& engine, std::shared_ptr<HouseAdverts> source,
                   std::shared_ptr<FrequencyCaps> caps = nullptr);

    std::unique_ptr<BannerView> createBanner(const std::string& unitId, AdSize size, AdPosition position) override;
    std::unique_ptr<InterstitialAd> createInterstitial(const std::string& unitId) override;
    std::unique_ptr<RewardedAd> createRewarded(const std::string& unitId) override;

private:
    engine::Engine& engine_;
    std::shared_ptr<HouseAdverts> source_;
    std::shared_ptr<FrequencyCaps> caps_;
};

} // namespace talvine::ads
