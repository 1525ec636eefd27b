#pragma once
// The video-ads service: named placements, listeners told when a placement is ready, an advert
// started, finished (with a result) or failed. One service is part of the run's services: the house
// adverts of our backend (HouseVideoAds.h) stand in for an advert network; NoVideoAds never has an
// advert ready.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Scoped.h"

namespace talvine::ads {

enum class ShowResult { Failed, Skipped, Finished };

class VideoAdsListener {
public:
    virtual ~VideoAdsListener() = default;
    virtual void OnVideoAdsReady(const std::string& placement) = 0;
    virtual void OnVideoAdsDidError(const std::string& message) = 0;
    virtual void OnVideoAdsDidStart(const std::string& placement) = 0;
    virtual void OnVideoAdsDidFinish(const std::string& placement, ShowResult result) = 0;
};

class VideoAdsService {
public:
    VideoAdsService();
    virtual ~VideoAdsService() = default;
    VideoAdsService(const VideoAdsService&) = delete;
    VideoAdsService& operator=(const VideoAdsService&) = delete;

    virtual void initialize(const std::string& gameId, bool testMode) = 0;
    // An empty placement asks whether the service can show anything at all.
    virtual bool isReady(const std::string& placement) const = 0;
    // slot: where in the app the request comes from (FrequencyCaps.h), which the service's frequency
    // caps may hold back; "" for none in particular.
    virtual void show(const std::string& placement, std::string_view slot) = 0;
    void show(const std::string& placement) { show(placement, {}); }

    // Listeners are told about every placement, until the returned Scoped goes (a component keeps
    // it with holdUntilDestroyed, so no listener outlives its registration). The Scoped may outlive
    // the service (a test replacing it): releasing it then does nothing.
    [[nodiscard]] engine::Scoped addListener(VideoAdsListener& listener);
    std::size_t listenerCount() const;

protected:
    using ListenerId = std::uint64_t;
    // A listener joined (after it was added to the list).
    virtual void onListenerAdded(ListenerId) {}

    // Calls every listener registered when the notification began.
    void notifyReady(const std::string& placement);
    void notifyError(const std::string& message);
    void notifyStart(const std::string& placement);
    void notifyFinish(const std::string& placement, ShowResult result);
    // Tells one listener, if it is still registered.
    void notifyReadyTo(ListenerId id, const std::string& placement);

private:
    struct Entry {
        ListenerId id;
        VideoAdsListener* listener;
    };
    struct Registry {
        std::vector<Entry> entries;
        ListenerId next = 1;
    };
    void notifyEach(const std::function<void(VideoAdsListener&)>& call);
    std::shared_ptr<Registry> registry_;
};

class NoVideoAds final : public VideoAdsService {
public:
    using VideoAdsService::show;
    void initialize(const std::string&, bool) override {}
    bool isReady(const std::string&) const override { return false; }
    void show(const std::string&, std::string_view) override {}
};

} // namespace talvine::ads
