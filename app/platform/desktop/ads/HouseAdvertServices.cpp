/*
 * Builds one advert source and one set of frequency caps and gives both to the video and the
 * mobile service, so the two share kept pictures and each placement's turn.
 */
#include "platform/desktop/ads/HouseAdvertServices.h"

#include "platform/ads/FrequencyCaps.h"
#include "platform/desktop/ads/HouseAdverts.h"
#include "platform/desktop/ads/HouseMobileAds.h"
#include "platform/desktop/ads/HouseVideoAds.h"
#include "platform/engine/Engine.h"
#include "platform/settings/Settings.h"

namespace talvine::ads {

void provideHouseAdverts(engine::Engine& engine, const settings::Settings& settings,
                         std::shared_ptr<http::HttpClient> pictures) {
    engine::Services& services = engine.services();
    // Without a backend address the list address is empty, and each list fetch then reports a
    // failure without a request.
    auto house = std::make_shared<HouseAdverts>(std::move(pictures), HouseAdverts::listUrlFor(settings.backendUrl),
                                                engine.mainQueue());
    auto caps = std::make_shared<FrequencyCaps>(engine, settings);
    services.provide(caps);
    services.provide<VideoAdsService>(std::make_shared<HouseVideoAds>(engine, house, caps));
    services.provide<MobileAdsService>(std::make_shared<HouseMobileAds>(engine, house, caps));
}

} // namespace talvine::ads
