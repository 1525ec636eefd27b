#include "platform/ads/VideoAds.h"

#include <algorithm>

namespace talvine::ads {

engine::Scoped VideoAdsService::addListener(VideoAdsListener& listener) {
    listeners_.push_back(&listener);
    return engine::Scoped([this, l = &listener] { std::erase(listeners_, l); });
}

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

} // namespace talvine::ads
