#include "scenes/AppServices.h"

#include <memory>

#include "account/GameServer.h"
#include "core/AccountService.h"
#include "platform/ads/VideoAds.h"
#include "platform/browser/Browser.h"
#include "platform/http/HttpClient.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/rooms/WebSocketRoomClient.h"
#include "platform/rooms/WebSocketRoomClient.h"
#include "platform/signin/DesktopSignIn.h"
#include "platform/signin/GoogleSignIn.h"

namespace talvine::scenes {

void provideServices(engine::Engine& engine, const settings::Settings& settings) {
    engine::Services& services = engine.services();
    if (settings.dataDir.empty())
        services.provide<prefs::PrefsStore>(prefs::PrefsStore::inMemory());
    else
        services.provide(std::make_shared<prefs::PrefsStore>(settings.dataDir));
    services.provide(std::make_shared<http::HttpClient>());
    services.provide(std::make_shared<browser::Browser>());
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
        services.provide<signin::AuthService>(std::make_shared<signin::DesktopAuth>(settings.googleWebClientId));
    }
    services.provide<ads::VideoAdsService>(std::make_shared<ads::NoVideoAds>());
    services.provide<core::AccountService>(std::make_shared<account::GameServer>(engine));
    services.provide<rooms::RoomClient>(std::make_shared<rooms::WebSocketRoomClient>(engine.mainQueue()));
    services.provide<rooms::RoomClient>(std::make_shared<rooms::WebSocketRoomClient>(engine.mainQueue()));
}

} // namespace talvine::scenes
