/*
 * Sends the player to the address held in the configuration, looked up afresh at each call.
 */
#include "account/NewVersionPopUp.h"

#include "core/GameManager.h"
#include "platform/browser/Browser.h"

namespace talvine::account {

void NewVersionPopUp::okay() {
    service<browser::Browser>().openUrl(core::GameManager::getInstance()->config().UpdatedLinkForApp);
}

} // namespace talvine::account
