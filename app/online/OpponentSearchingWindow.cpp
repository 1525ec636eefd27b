#include "online/OpponentSearchingWindow.h"

#include "core/GameManager.h"
#include "platform/random/Random.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace talvine::online {

void OpponentSearchingWindow::onEnable() {
    core::GameManager* gm = core::GameManager::getInstance();
    if (!gm) return;
    if (PlayerImage) PlayerImage->setSprite(gm->getUserImageOrDefault(gm->match().CurrentUser->Avatar));
    if (PlayerName) PlayerName->text = gm->match().CurrentUser->Name;
    if (Stake) Stake->text = "Stake " + std::to_string(gm->match().RoomFee);
    // Timers end when the window is hidden, so none is left from an earlier showing.
    cancelAllInvokes();
    refresh();
    invokeRepeating(RefreshSeconds, RefreshSeconds, [this] { refresh(); });
}

void OpponentSearchingWindow::refresh() {
    core::GameManager* gm = core::GameManager::getInstance();
    if (!gm) return;
    if (gm->match().OpponentFind && gm->match().Opponent) {
        if (OpponentImage) OpponentImage->setSprite(gm->getUserImageOrDefault(gm->match().Opponent->Avatar));
        if (OpponentName) OpponentName->text = gm->match().Opponent->Name;
        return;
    }
    if (OpponentImage)
        OpponentImage->setSprite(gm->getUserImage("Avatar (" + std::to_string(random::range(1, 50)) + ")"));
    if (OpponentName) OpponentName->text = "Seaching";
}

} // namespace talvine::online
