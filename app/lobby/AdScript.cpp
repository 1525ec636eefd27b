#include "lobby/AdScript.h"

#include <exception>

#include "core/GameManager.h"
#include "platform/browser/Browser.h"

namespace talvine {

void AdScript::ClickMe() {
    if (link.empty()) return;
    try {
        GameManager::getInstance()->AddAction("Click on ads");
        browser::openUrl(link);
    } catch (const std::exception&) {
        // An advert that cannot be opened is not worth a message.
    }
}

} // namespace talvine
