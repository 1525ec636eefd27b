/*
 * Turns the game server's rematch messages into a few flags and a reason, from which show()
 * redraws the button and status line after a message and on every frame. Two ways lead out: a new
 * deal after the user's yes reloads the board, and a reason for no rematch leads back to the lobby
 * after a short delay. Both set leaving_ first, after which messages, taps and the return timer
 * are ignored, so the scene is loaded once.
 */
#include "online/RematchOffer.h"

#include <algorithm>
#include <cmath>

#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "core/OnlineMatch.h"
#include "core/Texts.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/log/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace talvine::online {

namespace messages = protocol::messages;
namespace texts = core::texts;
using messages::RematchEnd;

namespace {
// show() runs every frame, so the text is touched only when it differs.
void setText(ui::Text* text, const std::string& value) {
    if (text && text->text != value) text->text = value;
}
} // namespace

void RematchOffer::onEnable() {
    if (Button) Button->setActive(false);
    setText(Status, "");
    subscribeUntilHidden(core::BoardDelegate::onServerMessage, &RematchOffer::onServerMessage);
}

void RematchOffer::onServerMessage(std::string, const messages::ServerMessage& message) {
    core::GameManager* gm = core::GameManager::getInstance();
    if (!gm || !gm->match().Multiplayer || leaving_) return;
    const int me = gm->match().CurrentUser->ID;
    if (const auto* offer = std::get_if<messages::RematchOffer>(&message)) {
        // A new offer starts clean: earlier answers and the earlier reason are dropped. The
        // deadline is kept in engine time; a negative number of seconds counts as 0, which leaves
        // the button hidden.
        offered_ = true;
        mine_ = theirs_ = false;
        reason_.clear();
        deadline_ = engine().time() + std::max(0, offer->seconds);
    } else if (const auto* accepted = std::get_if<messages::RematchAccepted>(&message)) {
        // An acceptance without an open offer, such as one arriving after the close, is ignored.
        if (!offered_) return;
        (accepted->player == me ? mine_ : theirs_) = true;
    } else if (const auto* end = std::get_if<messages::RematchClosed>(&message)) {
        closed(*end);
    } else if (std::holds_alternative<messages::StartDeal>(message) && offered_ && mine_ && gm->match().GameOver) {
        // The rematch is dealt: a fresh board, the same opponent and stake.
        leaving_ = true;
        // Reached only when the game is over, an offer is open and the user has accepted, so the
        // first deal of a match does not reload the board. The opponent's acceptance need not have
        // been seen.
        log::info("Rematch");
        engine().loadScene("Board");
    }
    show();
}

void RematchOffer::closed(const messages::RematchClosed& end) {
    core::GameManager* gm = core::GameManager::getInstance();
    const int me = gm->match().CurrentUser->ID;
    const int stake = gm->match().RoomFee;
    // Hides the button at the next show() and makes late acceptances count for nothing.
    offered_ = false;
    switch (end.reason) {
    case RematchEnd::Declined:
        reason_ = texts::RematchOpponentDeclined;
        break;
    case RematchEnd::Left:
        reason_ = texts::RematchOpponentLeft;
        break;
    case RematchEnd::TimedOut:
        reason_ = texts::RematchTimedOut;
        break;
    case RematchEnd::NoCoins:
        // The player field says who is short of coins. For a user with id 7, 7 means the user, 0
        // means both, and another id such as 9 means the opponent.
        reason_ = end.player == me  ? texts::rematchYouCannotPay(stake)
                  : end.player == 0 ? texts::rematchNeitherCanPay(stake)
                                    : texts::rematchOpponentCannotPay(stake);
        break;
    case RematchEnd::Failed:
        reason_ = texts::RematchFailed;
        break;
    }
    // The user's own decline or leaving takes them away already.
    if ((end.reason == RematchEnd::Declined || end.reason == RematchEnd::Left) && end.player == me) reason_.clear();
}

void RematchOffer::accept() {
    // One answer per offer: a second tap sends nothing, as mine_ stays set until a new offer.
    if (!offered_ || mine_ || leaving_) return;
    mine_ = true; // shown at once; the game server's word follows
    if (auto* match = findService<core::OnlineMatch>()) match->AnswerRematch(true);
    show();
}

void RematchOffer::update() {
    show();
    // No rematch: back to the table list once the result has been seen for a moment.
    if (reason_.empty() || leaving_) return;
    const double now = engine().time();
    // The reason may come before the result panel is up, so the wait starts when the panel is
    // first seen with a reason; -1 means not started. A reason at 10 seconds and a panel at 14
    // lead to the return at 17.
    if (returnAt_ < 0 && Panel && Panel->activeSelf()) returnAt_ = now + ReturnSeconds;
    if (returnAt_ >= 0 && now >= returnAt_) backToTables();
}

void RematchOffer::show() {
    const double now = engine().time();
    // Rounded up, so 4.2 seconds left shows 5 and 0 comes only at the deadline. Running out hides
    // the button but leaves offered_ set, so a deal that comes late is still taken.
    const int left = offered_ ? static_cast<int>(std::ceil(std::max(0.0, deadline_ - now))) : 0;
    const bool open = offered_ && left > 0;
    if (Button && Button->activeSelf() != open) Button->setActive(open);
    if (open) {
        setText(Caption, texts::rematchCountdown(left));
        if (auto* b = Button->getComponent<ui::Button>()) b->unavailable = mine_;
    }
    if (Status) {
        std::string status;
        if (!reason_.empty())
            status = reason_;
        else if (open && mine_ && theirs_)
            status = texts::RematchStarting;
        else if (open && mine_)
            status = texts::RematchWaiting;
        else if (open && theirs_)
            status = texts::RematchOpponentWants;
        setText(Status, status);
        Status->color = reason_.empty() ? NewsColor : EndColor;
    }
}

void RematchOffer::backToTables() {
    leaving_ = true;
    core::GameManager& gm = *core::GameManager::getInstance();
    // The reason is handed to the match before the scene changes, since this component's own copy
    // does not reach the lobby.
    gm.matchWriter().returnToTables(std::string(texts::RematchTitle), reason_);
    if (auto* match = findService<core::OnlineMatch>()) match->LeaveGame();
    log::info("Back to the tables");
    engine().loadScene("Lobby");
}

} // namespace talvine::online
