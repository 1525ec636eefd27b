#pragma once
// The run's services, built in one place for main and the test harness: the platform's adapters
// (preferences kept in the data folder, the HTTP client, the browser, sign-in, adverts, the room
// client; platform/host/Host.h) and the account layer's server methods. A harness replaces single
// ones afterwards.
#include "platform/engine/Engine.h"
#include "platform/settings/Settings.h"

namespace talvine::scenes {

void provideServices(engine::Engine& engine, const settings::Settings& settings);
// The two advert services over the backend's house adverts (part of provideServices; a test that
// watched them instead puts them back with this).
void provideAdverts(engine::Engine& engine, const settings::Settings& settings);

} // namespace talvine::scenes
