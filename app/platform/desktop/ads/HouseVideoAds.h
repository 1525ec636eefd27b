#pragma once
// The video-ads service over the house adverts: placements "video" and "rewardedVideo", each shown
// full screen with a countdown and a close control (AdScreen). Closed before the end a showing is
// skipped; watched to the end it is finished.
//
// Readiness: the first initialise fetches the list and the pictures once; each placement that gets
// a picture is reported ready to every listener, and one that gets none reports an error. A
// listener that joins later hears of the placements already ready on the next frame (unless an
// advert is on the screen then), so a screen made after the adverts loaded can still start its own.
// Nothing is fetched again: a failed load stays failed. Every show() ends in one finish: a showing
// that cannot start (nothing loaded for it, another advert on the screen, or a "video" the frequency
// caps hold back: no fill) finishes as failed. A "rewardedVideo" is the player's choice: never held
// back.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/FrequencyCaps.h"
#include "platform/ads/VideoAds.h"
#include "platform/desktop/ads/AdScreen.h"
#include "platform/desktop/ads/HouseAdverts.h"
#include "platform/engine/Lifetime.h"

namespace talvine::engine {
class Engine;
}

namespace talvine::ads {

class HouseVideoAds final : public VideoAdsService {
public:
    // How long a showing runs when the list does not say.
    static constexpr int kVideoSeconds = 5;
    static constexpr int kRewardedVideoSeconds = 15;

    // caps: the frequency caps the showings follow; none: every request is filled.
    HouseVideoAds(engine::Engine& engine, std::shared_ptr<HouseAdverts> source,
                  std::shared_ptr<FrequencyCaps> caps = nullptr);

    using VideoAdsService::show;
    void initialize(const std::string& gameId, bool testMode) override;
    bool isReady(const std::string& placement) const override;
    void show(const std::string& placement, std::string_view slot) override;

    // The placement on the screen, or "".
    const std::string& showing() const { return showing_; }
    const std::string& gameId() const { return gameId_; }
    const engine::Lifetime& lifetime() const { return lifetime_; }

private:
    struct Placement {
        std::vector<HouseAdvert> adverts;
        std::vector<resources::Sprite> pictures; // by advert; empty until downloaded
        std::size_t waiting = 0;
        bool announced = false;
    };
    void onListenerAdded(ListenerId id) override;
    void listArrived(bool ok, HouseList list, const std::string& error);
    void pictureArrived(const std::string& name, std::size_t index, resources::Sprite picture,
                        const std::string& error);
    bool loaded(const std::string& name) const;
    bool onScreen() const;
    void refuse(const std::string& placement, const std::string& why);
    void ended(bool watched);
    void tapped();

    engine::Engine& engine_;
    std::shared_ptr<HouseAdverts> source_;
    std::shared_ptr<FrequencyCaps> caps_;
    enum class State { New, Loading, Loaded, Failed } state_ = State::New;
    std::string gameId_;
    std::map<std::string, Placement> placements_;
    std::string showing_;
    std::string showingLink_;
    AdScreenHandle screen_;
    engine::Lifetime lifetime_; // last: ends first, before what its callbacks use
};

} // namespace talvine::ads
