/*
 * Hands service set-up to the host layer, then registers the account server with the engine.
 */
#include "scenes/AppServices.h"

#include <memory>

#include "account/GameServer.h"
#include "core/AccountService.h"
#include "platform/host/Host.h"

namespace talvine::scenes {

void provideAdverts(engine::Engine& engine, const settings::Settings& settings) {
    host::provideAdverts(engine, settings);
}

void provideServices(engine::Engine& engine, const settings::Settings& settings) {
    host::provideServices(engine, settings);
    // Registered under the core interface, so lookups name AccountService, not GameServer.
    engine.services().provide<core::AccountService>(std::make_shared<account::GameServer>(engine));
}

} // namespace talvine::scenes
