#pragma once
// The video-ads service: named placements, listeners told when a placement is ready, an advert
// started, finished (with a result) or failed. One service is part of the run's services;
// NoVideoAds, which never has an advert ready, stands in until an advert network is configured.
#include <functional>
#include <memory>
#include <string>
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
    virtual ~VideoAdsService() = default;
    virtual void initialize(const std::string& gameId, bool testMode) = 0;
    virtual bool isReady(const std::string& placement) const = 0;
    virtual void show(const std::string& placement) = 0;

    // Listeners are told about every placement, until the returned Scoped goes (a component keeps
    // it with holdUntilDestroyed, so no listener outlives its registration).
    [[nodiscard]] engine::Scoped addListener(VideoAdsListener& listener);

protected:
    // Calls every listener registered when the notification began.
    void notifyReady(const std::string& placement);
    void notifyError(const std::string& message);
    void notifyStart(const std::string& placement);
    void notifyFinish(const std::string& placement, ShowResult result);

private:
    void notifyEach(const std::function<void(VideoAdsListener&)>& call);
    std::vector<VideoAdsListener*> listeners_;
};

class NoVideoAds final : public VideoAdsService {
public:
    void initialize(const std::string&, bool) override {}
    bool isReady(const std::string&) const override { return false; }
    void show(const std::string&) override {}
};

} // namespace talvine::ads
