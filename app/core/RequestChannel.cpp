/*
 * Gives subclasses the private push token, since friendship with GameManager is not inherited.
 */
#include "core/RequestChannel.h"

#include "core/GameManager.h"

namespace talvine::core {

PushRegistration& RequestChannel::pushRegistration(GameManager& gm) {
    return gm.push_;
}

} // namespace talvine::core
