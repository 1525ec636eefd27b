#pragma once
// The house adverts: our backend's list of advert pictures per placement (its "house_ads"
// configuration, served at media/house-ads next to the pictures), fetched by the two advert
// adapters where an advert network would serve its own. The list:
//
//   {"video": [{"image": "house-video.png", "link": "https://...", "seconds": 5}],
//    "rewardedVideo": [...], "banner": [...], "interstitial": [...],
//    "rewarded": [{"image": ..., "seconds": 15, "reward_amount": 5, "reward_type": "coins"}]}
//
// "image" is a picture's address, or a plain file name of the backend's media folder. Entries that
// cannot be used are left out; nothing here trusts the list.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ads/MobileAds.h"
#include "platform/engine/Lifetime.h"
#include "platform/engine/MainQueue.h"
#include "platform/resources/Sprite.h"

namespace talvine::http {
class HttpClient;
}

namespace talvine::ads {

namespace placement {
inline constexpr const char* Video = "video";
inline constexpr const char* RewardedVideo = "rewardedVideo";
inline constexpr const char* Banner = "banner";
inline constexpr const char* Interstitial = "interstitial";
inline constexpr const char* Rewarded = "rewarded";
} // namespace placement

struct HouseAdvert {
    std::string image; // the picture's address
    std::string link;  // opened when the advert is tapped; empty: not tappable
    int seconds = 0;   // how long a video advert runs; 0 when the list does not say
    Reward reward;     // what a rewarded advert reports as earned
};

using HouseList = std::map<std::string, std::vector<HouseAdvert>, std::less<>>;

// Limits on what the list may hold.
inline constexpr std::size_t kMaxListBytes = std::size_t{64} * 1024;
inline constexpr std::size_t kMaxAdvertsPerPlacement = 8;
inline constexpr std::size_t kMaxPictureBytes = 4u << 20;
inline constexpr int kMaxAdvertSeconds = 60;

// Reads a list; mediaBase (ending in "/") resolves plain file names. nullopt, with why, when the
// text is not a JSON object of placements.
std::optional<HouseList> parseHouseList(std::string_view body, const std::string& mediaBase, std::string& why);

class HouseAdverts {
public:
    // listUrl: the list's address; its folder holds the pictures named by file name. An empty
    // address (no backend configured) fails every fetch.
    HouseAdverts(std::shared_ptr<http::HttpClient> http, std::string listUrl, std::weak_ptr<engine::MainQueue> queue);
    HouseAdverts(const HouseAdverts&) = delete;
    HouseAdverts& operator=(const HouseAdverts&) = delete;

    // The list's address for a backend base address ("http://host/public/V0.5/"); empty for none.
    static std::string listUrlFor(const std::string& backendUrl);

    // Both call back on the main thread while their owner lives.
    using ListDone = engine::Callback<void(bool ok, HouseList list, std::string error)>;
    void fetchList(ListDone done);
    using PictureDone = engine::Callback<void(resources::Sprite picture, std::string error)>;
    void fetchPicture(const std::string& url, PictureDone done); // pictures are kept once downloaded

    // Which of count adverts of a placement comes next (each placement takes its adverts in turn).
    std::size_t nextIndex(const std::string& placement, std::size_t count);

    const engine::Lifetime& lifetime() const { return lifetime_; }

private:
    void later(std::function<void()> work); // on the main thread, at the next frame
    std::shared_ptr<http::HttpClient> http_;
    std::string listUrl_;
    std::string mediaBase_;
    std::weak_ptr<engine::MainQueue> queue_;
    std::map<std::string, resources::Sprite> pictures_;
    std::map<std::string, std::size_t> turns_;
    engine::Lifetime lifetime_;
};

} // namespace talvine::ads
