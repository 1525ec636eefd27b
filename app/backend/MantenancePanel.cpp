/*
 * Shows GameManager's stop reason and, while enabled, leaves for another scene once a user
 * verification succeeds; a failed one is ignored.
 */
#include "backend/MantenancePanel.h"

#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Text.h"

namespace talvine {

void MantenancePanel::start() {
    // Read once at start, so a reason that changes later is not shown.
    if (detail) detail->text = GameManager::getInstance()->StopReason;
}

void MantenancePanel::onEnable() {
    BoardDelegate::onUserVerificationDone.subscribe(
        BoardDelegate::UserVerificationDone::of(this, &MantenancePanel::onUserVerificationDone));
}

void MantenancePanel::onDisable() {
    BoardDelegate::onUserVerificationDone.unsubscribe(
        BoardDelegate::UserVerificationDone::of(this, &MantenancePanel::onUserVerificationDone));
}

void MantenancePanel::onUserVerificationDone(std::string, bool status) {
    if (status) engine().loadSceneAsync("LobiScene");
}

} // namespace talvine
