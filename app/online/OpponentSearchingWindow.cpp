/*
 * Fills the waiting window when it is shown, then keeps it current at two paces: a repeating timer
 * redraws the opponent's side, and the frame update handles the elapsed time and the offer. Both
 * read the match's OpponentFind, which ends the random avatars and withdraws the offer. The start
 * time stays fixed for a showing, while the offer time moves on with every wish to wait.
 */
#include "online/OpponentSearchingWindow.h"

#include <cmath>

#include "core/GameManager.h"
#include "core/Texts.h"
#include "online/StakeTerms.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/random/Random.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace talvine::online {

namespace texts = core::texts;

namespace {
// "Waiting 1:05".
std::string waited(double seconds) {
    // Whole seconds, rounded down: 65.9 becomes 65, passed on as 1 minute and 5 seconds.
    const auto whole = static_cast<long long>(std::floor(seconds));
    const long long s = whole % 60;
    return texts::onlineTable::waited(whole / 60, s);
}
} // namespace

void OpponentSearchingWindow::onEnable() {
    core::GameManager* gm = core::GameManager::getInstance();
    if (!gm) return;
    if (PlayerImage) PlayerImage->setSprite(gm->getUserImageOrDefault(gm->match().CurrentUser->Avatar));
    if (PlayerName) PlayerName->text = gm->match().CurrentUser->Name;
    if (Stake) Stake->text = stakeTerms(gm->match().RoomFee);
    shownAt_ = engine().time();
    offerAt_ = shownAt_ + WaitSeconds;
    if (TimeOut) TimeOut->setActive(false);
    // Timers end when the window is hidden, so none is left from an earlier showing.
    cancelAllInvokes();
    // Drawn at once, as the timer's first run is due only after RefreshSeconds.
    refresh();
    invokeRepeating(RefreshSeconds, RefreshSeconds, [this] { refresh(); });
}

void OpponentSearchingWindow::update() {
    const double now = engine().time();
    if (Elapsed) {
        std::string text = waited(now - shownAt_);
        // Written only on a change, so about once a second rather than every frame.
        if (Elapsed->text != text) Elapsed->text = std::move(text);
    }
    core::GameManager* gm = core::GameManager::getInstance();
    const bool found = gm && gm->match().OpponentFind;
    // Once an opponent is found the game is starting: there is nothing left to give up.
    const bool offer = !found && now >= offerAt_;
    if (TimeOut && TimeOut->activeSelf() != offer) TimeOut->setActive(offer);
}

void OpponentSearchingWindow::keepWaiting() {
    // Counted from the tap, not from the last offer: with 60 seconds, a tap at 75 brings the next
    // offer at 135.
    offerAt_ = engine().time() + WaitSeconds;
    if (TimeOut) TimeOut->setActive(false);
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
    if (OpponentName) OpponentName->text = texts::onlineTable::Searching;
}

} // namespace talvine::online
