#pragma once
// The mobile ads service's rewarded advert behind PlayButton: made and loaded each time its object
// is shown; the button can be pressed from 1 second after the advert has loaded. The reward the
// service reports earned is asked of the backend, and the user record refreshed whatever it says.
#include <memory>
#include <string>

#include "platform/ads/MobileAds.h"
#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace talvine::ui {
class Button;
}

namespace talvine::ads {

class RewardAdManager : public engine::Component {
public:
    std::string adUnitId;                   // the rewarded ad unit id (a setting)
    ui::Button* PlayButton = nullptr;       // shows the advert (bound to Show)
    std::unique_ptr<RewardedAd> rewardedAd; // the rewarded advert

    void Show();
    void ServerRequest(bool success, std::string reply);

    void onEnable() override;

    void HandleRewardedAdLoaded();
    void HandleRewardedAdFailedToLoad(std::string message);
    void HandleRewardedAdOpening();
    void HandleRewardedAdFailedToShow(std::string message);
    void HandleRewardedAdClosed();
    void HandleUserEarnedReward(Reward reward);

private:
    engine::Routine enablePlayButton();
};

} // namespace talvine::ads
