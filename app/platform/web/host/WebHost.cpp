// The web platform: the page's canvas, the browser's fetch, WebSocket, Web Audio and storage
// (page/talvine-page.js does the browser's side).
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/analytics/Analytics.h"
#include "platform/desktop/ads/HouseAdvertServices.h"
#include "platform/desktop/ads/HouseAdverts.h"
#include "platform/host/Host.h"
#include "platform/share/Share.h"
#include "platform/signin/GoogleSignIn.h"
#include "platform/ui/InputDispatch.h"
#include "platform/web/audio/WebAudio.h"
#include "platform/web/browser/NewTabOpener.h"
#include "platform/web/device/StoredDeviceId.h"
#include "platform/web/host/PageHook.h"
#include "platform/web/http/FetchHttpClient.h"
#include "platform/web/prefs/BrowserPrefsStore.h"
#include "platform/web/render/PageLoop.h"
#include "platform/web/rooms/BrowserRoomClient.h"
#include "platform/web/signin/RedirectSignIn.h"
#include "platform/web/signin/TapTrail.h"

extern "C" {
void talvine_share(const char* text);
char* talvine_signin_trail();
}

namespace talvine::host {

// The page build has no hook; the test build's strong definition takes this one's place.
__attribute__((weak)) bool attachPageHook(engine::Engine&, bool&) {
    return false;
}

void start(const settings::Settings& settings, bool /*headless*/) {
    device::openStoredId();
    analytics::open(settings.dataDir); // the page's memory file system: the analytics last as long as the page
    audio::useWebAudio();
    // The share page's text goes to the browser's share sheet, or to the clipboard where there is none.
    share::setClipboardWriter([](const std::string& text) { talvine_share(text.c_str()); });
}

void provideAdverts(engine::Engine& engine, const settings::Settings& settings) {
    // No advert network runs here: the backend's house adverts stand in for both services.
    http::HttpOptions options;
    options.maxReplyBytes = ads::kMaxPictureBytes;
    ads::provideHouseAdverts(engine, settings, std::make_shared<http::FetchHttpClient>(options));
}

void provideServices(engine::Engine& engine, const settings::Settings& settings) {
    engine::Services& services = engine.services();
    services.provide<prefs::PrefsStore>(std::shared_ptr<prefs::PrefsStore>(prefs::BrowserPrefsStore::open()));
    services.provide<http::HttpClient>(std::make_shared<http::FetchHttpClient>());
    services.provide(std::make_shared<browser::Browser>(browser::newTabOpener()));
    if (settings.googleIssuer.empty()) {
        services.provide<signin::SignInSdk>(std::make_shared<signin::UnavailableSignIn>());
        services.provide<signin::AuthService>(std::make_shared<signin::UnavailableAuth>());
    } else {
        signin::RedirectSignInSettings google;
        google.issuer = settings.googleIssuer;
        google.clientId = settings.googleWebClientId;
        google.scopes = settings.googleScopes;
        services.provide<signin::SignInSdk>(std::make_shared<signin::RedirectSignIn>(google));
        services.provide<signin::AuthService>(std::make_shared<signin::WebAuth>(settings.googleWebClientId));
    }
    provideAdverts(engine, settings);
    services.provide<rooms::RoomClient>(std::make_shared<rooms::BrowserRoomClient>(engine.mainQueue()));
}

int run(engine::Engine& engine, const RunOptions& options) {
    // Both live as long as the page: main's stack is kept while the browser runs the loop.
    static ui::InputDispatch input(engine);
    static bool handClock = false;
    attachPageHook(engine, handClock);
    render::PageOptions page;
    page.onFirstFrame = options.onFirstFrame;
    page.handClock = &handClock;
    // Back from the sign-in's issuer: the taps that led to it are made again, and the sign-in they start
    // completes with the account the page brought back.
    page.onTap = [&engine](engine::Vec2 point) { signin::noteTap(engine, point); };
    if (char* trail = talvine_signin_trail()) {
        signin::replayTrail(engine, nlohmann::json::parse(trail, nullptr, false));
        std::free(trail);
    }
    return render::runPage(engine, input, page);
}

} // namespace talvine::host
