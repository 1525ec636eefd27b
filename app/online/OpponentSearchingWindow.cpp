#include "online/OpponentSearchingWindow.h"

#include "core/GameManager.h"
#include "platform/random/Random.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace talvine::online {

namespace {
// A player without a picture of that name shows the default one.
resources::Sprite avatar(const core::GameManager& gm, const std::string& name) {
    resources::Sprite s = gm.getUserImage(name);
    return s ? s : resources::loadSprite("images/user-default");
}
} // namespace

void OpponentSearchingWindow::onEnable() {
    core::GameManager* gm = core::GameManager::getInstance();
    if (!gm) return;
    if (PlayerImage) PlayerImage->setSprite(avatar(*gm, gm->CurrentUser->Avatar));
    if (PlayerName) PlayerName->text = gm->CurrentUser->Name;
    if (Stake) Stake->text = "Stake " + std::to_string(gm->RoomFee);
    // Timers end when the window is hidden, so none is left from an earlier showing.
    cancelAllInvokes();
    refresh();
    invokeRepeating(RefreshSeconds, RefreshSeconds, [this] { refresh(); });
}

void OpponentSearchingWindow::refresh() {
    core::GameManager* gm = core::GameManager::getInstance();
    if (!gm) return;
    if (gm->OpponentFind && gm->Opponent) {
        if (OpponentImage) OpponentImage->setSprite(avatar(*gm, gm->Opponent->Avatar));
        if (OpponentName) OpponentName->text = gm->Opponent->Name;
        return;
    }
    if (OpponentImage)
        OpponentImage->setSprite(gm->getUserImage("Avatar (" + std::to_string(random::range(1, 50)) + ")"));
    if (OpponentName) OpponentName->text = "Seaching";
}

} // namespace talvine::online
