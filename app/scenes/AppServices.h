#pragma once
// The run's services, built in one place for main and the test harness: preferences kept in the
// data folder, the HTTP client, the browser, the sign-in and advert adapters of this platform and
// the account layer's server methods. A harness replaces single ones afterwards.
#include "platform/engine/Engine.h"
#include "platform/settings/Settings.h"

namespace talvine::scenes {

void provideServices(engine::Engine& engine, const settings::Settings& settings);
// The two advert services over the backend's house adverts (part of provideServices; a test that
// watched them instead puts them back with this).
void provideAdverts(engine::Engine& engine, const settings::Settings& settings);

} // namespace talvine::scenes
