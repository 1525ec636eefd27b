/*
 * Opens in the browser the update link GameManager holds at that moment.
 */
#include "backend/NewVersionPopUp.h"

#include "core/GameManager.h"
#include "platform/browser/Browser.h"

namespace talvine {

void NewVersionPopUp::okay() { browser::openUrl(GameManager::getInstance()->UpdatedLinkForApp); }

} // namespace talvine
