#include "platform/ads/VideoAds.h"

#include <algorithm>

namespace talvine::ads {

namespace {
// Stands in until an advert network is configured: nothing is ever ready.
class NoAdverts final : public VideoAdsService {
public:
    void initialize(const std::string&, bool) override {}
    bool isReady(const std::string&) const override { return false; }
    void show(const std::string&) override {}
};

std::shared_ptr<VideoAdsService>& current() {
    static std::shared_ptr<VideoAdsService> s = std::make_shared<NoAdverts>();
    return s;
}
} // namespace

void VideoAdsService::addListener(VideoAdsListener* listener) { listeners_.push_back(listener); }

void VideoAdsService::removeListener(VideoAdsListener* listener) { std::erase(listeners_, listener); }

void VideoAdsService::notifyReady(const std::string& placement) {
    notifyEach([&](VideoAdsListener& l) { l.OnVideoAdsReady(placement); });
}
void VideoAdsService::notifyError(const std::string& message) {
    notifyEach([&](VideoAdsListener& l) { l.OnVideoAdsDidError(message); });
}
void VideoAdsService::notifyStart(const std::string& placement) {
    notifyEach([&](VideoAdsListener& l) { l.OnVideoAdsDidStart(placement); });
}
void VideoAdsService::notifyFinish(const std::string& placement, ShowResult result) {
    notifyEach([&](VideoAdsListener& l) { l.OnVideoAdsDidFinish(placement, result); });
}

void VideoAdsService::notifyEach(const std::function<void(VideoAdsListener&)>& call) {
    // A listener may remove itself (or another) while being told: only those still listed hear it.
    for (auto* l : std::vector(listeners_))
        if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) call(*l);
}

VideoAdsService& videoAds() { return *current(); }
void setVideoAds(std::shared_ptr<VideoAdsService> service) {
    current() = service ? std::move(service) : std::make_shared<NoAdverts>();
}

} // namespace talvine::ads
