/*
 * Keeps the list of listeners and passes each notification on to them in the order they joined.
 * Registrations are known by an id from a rising counter, so an id is not used twice. The list has
 * no lock, so joining, leaving and notifying belong on one thread.
 */
#include "platform/ads/VideoAds.h"

#include <algorithm>

namespace talvine::ads {

VideoAdsService::VideoAdsService() : registry_(std::make_shared<Registry>()) {}

engine::Scoped VideoAdsService::addListener(VideoAdsListener& listener) {
    const ListenerId id = registry_->next++;
    registry_->entries.push_back({id, &listener});
    onListenerAdded(id);
    // Holds the registry weakly and the id by value, so releasing removes just this registration,
    // even if the same listener was added twice.
    return engine::Scoped([registry = std::weak_ptr<Registry>(registry_), id] {
        if (auto r = registry.lock()) std::erase_if(r->entries, [id](const Entry& e) { return e.id == id; });
    });
}

std::size_t VideoAdsService::listenerCount() const {
    return registry_->entries.size();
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

void VideoAdsService::notifyReadyTo(ListenerId id, const std::string& placement) {
    auto& entries = registry_->entries;
    auto it = std::find_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; });
    if (it != entries.end()) it->listener->OnVideoAdsReady(placement);
}

void VideoAdsService::notifyEach(const std::function<void(VideoAdsListener&)>& call) {
    // A listener may remove itself (or another) while being told: only those still listed hear it.
    const std::vector<Entry> snapshot = registry_->entries;
    // Walks a copy, since a callback that adds or removes entries would invalidate iterators into
    // the live list. If the first listener removes the second, the second's id is no longer found
    // and its pointer is not touched.
    for (const Entry& e : snapshot) {
        const auto& now = registry_->entries;
        if (std::any_of(now.begin(), now.end(), [&](const Entry& n) { return n.id == e.id; })) call(*e.listener);
    }
}

} // namespace talvine::ads
