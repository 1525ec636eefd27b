#include "account/MantenancePanel.h"

#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Text.h"

namespace talvine::account {

void MantenancePanel::start() {
    if (detail) detail->text = core::GameManager::getInstance()->config().StopReason;
}

void MantenancePanel::onEnable() {
    subscribeUntilHidden(core::BoardDelegate::onUserVerificationDone, &MantenancePanel::onUserVerificationDone);
}

void MantenancePanel::onUserVerificationDone(std::string, bool status) {
    if (status) engine().loadSceneAsync("LobiScene");
}

} // namespace talvine::account
