// The desktop platform: SDL for the window, audio and pictures, curl for HTTP, Beast for the room
// service, libsodium-sealed files for the preferences.
#include <iostream>

#include "platform/analytics/Analytics.h"
#include "platform/desktop/ads/HouseAdvertServices.h"
#include "platform/desktop/ads/HouseAdverts.h"
#include "platform/desktop/audio/Mixer.h"
#include "platform/desktop/automation/Automation.h"
#include "platform/desktop/browser/SystemBrowser.h"
#include "platform/desktop/device/DeviceIdFile.h"
#include "platform/desktop/http/CurlHttpClient.h"
#include "platform/desktop/prefs/EncryptedPrefsStore.h"
#include "platform/desktop/render/Window.h"
#include "platform/desktop/rooms/WebSocketRoomClient.h"
#include "platform/desktop/signin/DesktopSignIn.h"
#include "platform/host/Host.h"
#include "platform/ui/InputDispatch.h"

namespace talvine::host {

// Sets up what needs no engine: the device identifier, the analytics and the sound. A headless run
// goes straight to the recorder, so the audio device is never opened for it.
void start(const settings::Settings& settings, bool headless) {
    device::openIdFile(settings.dataDir);
    analytics::open(settings.dataDir);
    if (headless)
        audio::useRecorder();
    else
        audio::useMixer();
}

void provideAdverts(engine::Engine& engine, const settings::Settings& settings) {
    // No advert network runs here: the backend's house adverts stand in for both services.
    http::HttpOptions options;
    // The adverts get an HTTP client of their own, so this limit holds for their replies only; the
    // client that provideServices registers keeps the default options.
    options.maxReplyBytes = ads::kMaxPictureBytes;
    ads::provideHouseAdverts(engine, settings, std::make_shared<http::CurlHttpClient>(options));
}

void provideServices(engine::Engine& engine, const settings::Settings& settings) {
    engine::Services& services = engine.services();
    // Without a data folder the preferences are kept in memory and are gone when the process ends.
    if (settings.dataDir.empty())
        services.provide<prefs::PrefsStore>(prefs::PrefsStore::inMemory());
    else
        services.provide<prefs::PrefsStore>(std::make_shared<prefs::EncryptedPrefsStore>(settings.dataDir));
    services.provide<http::HttpClient>(std::make_shared<http::CurlHttpClient>());
    services.provide(std::make_shared<browser::Browser>(browser::systemOpener()));
    // The issuer decides for both sign-in services together. Without one the unavailable pair is
    // registered, so code that looks either service up still finds it.
    if (settings.googleIssuer.empty()) {
        services.provide<signin::SignInSdk>(std::make_shared<signin::UnavailableSignIn>());
        services.provide<signin::AuthService>(std::make_shared<signin::UnavailableAuth>());
    } else {
        signin::DesktopSignInSettings google;
        google.issuer = settings.googleIssuer;
        // DesktopAuth below is given the same client id, so a change here has to be made there
        // too.
        google.clientId = settings.googleWebClientId;
        google.scopes = settings.googleScopes;
        google.clientSecret = settings.googleClientSecret;
        services.provide<signin::SignInSdk>(std::make_shared<signin::DesktopSignIn>(engine, google));
        services.provide<signin::AuthService>(std::make_shared<signin::DesktopAuth>(settings.googleWebClientId));
    }
    provideAdverts(engine, settings);
    services.provide<rooms::RoomClient>(std::make_shared<rooms::WebSocketRoomClient>(engine.mainQueue()));
}

// Runs the app in one of three ways and returns that loop's result. Automated is tested first and
// wins when headless is set as well; a window opens only when neither is set.
int run(engine::Engine& engine, const RunOptions& options) {
    if (options.automated) {
        automation::Automation automation(engine);
        // Standard output carries the answers, so other text printed there would mix with them.
        return automation.run(std::cin, std::cout);
    }
    if (options.headless) {
        // Const and local, so the flag stays false until runHeadless returns.
        const bool never = false;
        return render::runHeadless(engine, never);
    }
    // Lives here for the whole window loop, which is handed it below.
    ui::InputDispatch input(engine);
    render::WindowOptions window;
    window.maxFps = options.maxFps;
    window.accelerated = options.accelerated;
    window.onFirstFrame = options.onFirstFrame;
    return render::runWindow(engine, input, window);
}

} // namespace talvine::host
