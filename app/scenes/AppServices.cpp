/*
 * Fills the engine's service registry for a run and picks some implementations by the settings:
 * the data folder decides the kind of preferences store, and the sign-in issuer decides between
 * working and unavailable sign-in. The adverts go in through a separate function that can also be
 * called alone. Work that needs the main thread's queue is given it from the engine here.
 */
#include "scenes/AppServices.h"

#include <memory>

#include "account/GameServer.h"
#include "core/AccountService.h"
#include "platform/ads/HouseAdverts.h"
#include "platform/ads/HouseMobileAds.h"
#include "platform/ads/HouseVideoAds.h"
#include "platform/browser/Browser.h"
#include "platform/http/HttpClient.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/rooms/WebSocketRoomClient.h"
#include "platform/signin/DesktopSignIn.h"
#include "platform/signin/GoogleSignIn.h"

namespace talvine::scenes {

void provideAdverts(engine::Engine& engine, const settings::Settings& settings) {
    // No advert network runs here: our backend's house adverts stand in for both services.
    engine::Services& services = engine.services();
    // Their own client: no reply larger than a picture may be.
    http::HttpOptions options;
    // The limit holds for this client only; the one registered in provideServices keeps the
    // default options.
    options.maxReplyBytes = ads::kMaxPictureBytes;
    // Both advert services share this one source, and each keeps it alive through its shared
    // pointer.
    auto house =
        std::make_shared<ads::HouseAdverts>(std::make_shared<http::HttpClient>(options),
                                            ads::HouseAdverts::listUrlFor(settings.backendUrl), engine.mainQueue());
    services.provide<ads::VideoAdsService>(std::make_shared<ads::HouseVideoAds>(engine, house));
    services.provide<ads::MobileAdsService>(std::make_shared<ads::HouseMobileAds>(engine, house));
}

void provideServices(engine::Engine& engine, const settings::Settings& settings) {
    engine::Services& services = engine.services();
    // An empty data folder means preferences that are not tied to any folder.
    if (settings.dataDir.empty())
        services.provide<prefs::PrefsStore>(prefs::PrefsStore::inMemory());
    else
        services.provide(std::make_shared<prefs::PrefsStore>(settings.dataDir));
    services.provide(std::make_shared<http::HttpClient>());
    services.provide(std::make_shared<browser::Browser>());
    // Without an issuer both sign-in services are still registered, in their unavailable forms, so
    // code that looks them up finds something in either case.
    if (settings.googleIssuer.empty()) {
        services.provide<signin::SignInSdk>(std::make_shared<signin::UnavailableSignIn>());
        services.provide<signin::AuthService>(std::make_shared<signin::UnavailableAuth>());
    } else {
        signin::DesktopSignInSettings google;
        google.issuer = settings.googleIssuer;
        google.clientId = settings.googleWebClientId;
        google.scopes = settings.googleScopes;
        google.clientSecret = settings.googleClientSecret;
        services.provide<signin::SignInSdk>(std::make_shared<signin::DesktopSignIn>(engine, google));
        // Takes the same client id as the sign-in settings above; change the two together.
        services.provide<signin::AuthService>(std::make_shared<signin::DesktopAuth>(settings.googleWebClientId));
    }
    provideAdverts(engine, settings);
    services.provide<core::AccountService>(std::make_shared<account::GameServer>(engine));
    services.provide<rooms::RoomClient>(std::make_shared<rooms::WebSocketRoomClient>(engine.mainQueue()));
}

} // namespace talvine::scenes
