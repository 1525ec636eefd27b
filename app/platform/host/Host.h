#pragma once
// The platform the app runs on, as main and the scenes' service wiring see it. Each platform library
// defines these (the desktop's, over SDL, curl and Beast: app/platform/desktop/host); a program gets
// one when it is linked, so nothing above app/platform changes from one platform to another.
#include <functional>

#include "platform/engine/Engine.h"
#include "platform/settings/Settings.h"

namespace talvine::host {

struct RunOptions {
    bool headless = false;  // no window and no audio device
    bool automated = false; // answer automation commands on standard input (with headless)
    int maxFps = 60;
    bool accelerated = false;           // draw through the GPU
    std::function<void()> onFirstFrame; // once the first frame is on screen
};

// Once, before the engine: the device identifier and the analytics kept in the data folder, and the
// audio device (the recorder when headless).
void start(const settings::Settings& settings, bool headless);

// The platform's adapters in the run's services: preferences, HTTP client, browser, sign-in, the two
// advert services and the room-service client.
void provideServices(engine::Engine& engine, const settings::Settings& settings);
// The two advert services alone (part of provideServices; a test that watched them puts them back so).
void provideAdverts(engine::Engine& engine, const settings::Settings& settings);

// Runs the app until it ends: the window, or headless (automated or not). The process exit code.
int run(engine::Engine& engine, const RunOptions& options);

} // namespace talvine::host
