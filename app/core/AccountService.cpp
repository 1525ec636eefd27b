/*
 * Returns references into the GameManager rather than copies, so what a derived account service
 * writes through them changes the shared state directly.
 */
#include "core/AccountService.h"

#include "core/GameManager.h"

namespace talvine::core {

ServerConfiguration& AccountService::serverConfiguration(GameManager& gm) {
    return gm.config_;
}

AdvertConfiguration& AccountService::advertConfiguration(GameManager& gm) {
    return gm.adverts_;
}

UserController& AccountService::userRecord(GameManager& gm) {
    return gm.match_.CurrentUser.record();
}

} // namespace talvine::core
