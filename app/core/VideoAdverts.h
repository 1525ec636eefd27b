#pragma once
// The full-screen and rewarded video placements the lobby shows, as the advert layer provides
// them. Until an advert layer is provided, the lobby shows none.
namespace talvine::core {

class VideoAdverts {
public:
    virtual ~VideoAdverts() = default;
    virtual void showVideoAds() = 0;    // a full-screen video advert, if one is ready
    virtual void showRewardVideo() = 0; // the rewarded video behind the free-coins button
};

} // namespace talvine::core
