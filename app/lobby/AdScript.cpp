#include "lobby/AdScript.h"

#include <exception>

#include "core/GameManager.h"
#include "platform/browser/Browser.h"

namespace talvine::lobby {

void AdScript::ClickMe() {
    if (link.empty()) return;
    try {
        core::GameManager::getInstance()->AddAction("Click on ads");
        service<browser::Browser>().openUrl(link);
    } catch (const std::exception&) {
        // An advert that cannot be opened is not worth a message.
    }
}

} // namespace talvine::lobby
