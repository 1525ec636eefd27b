/*
 * Looks up a server text in the game manager's configuration, giving an empty string when the
 * manager, the message object or a readable text is lacking.
 */
#include "wallet/ServerText.h"

#include <stdexcept>

#include "core/BackendReply.h"
#include "core/GameManager.h"

namespace talvine::wallet {

std::string serverText(const std::string& key) {
    const core::GameManager* gm = core::GameManager::getInstance();
    if (!gm || !gm->config().Message.is_object()) return {};
    try {
        return core::reply::text(gm->config().Message, key);
    } catch (const std::invalid_argument&) {
        return {};
    }
}

} // namespace talvine::wallet
