/*
 * Moves the result lines through waiting, settled and refreshed states as board events arrive. The
 * server's settlement fills in the outcome and rating and requests a refresh, and the verification
 * event that follows fills in the balance. Two flags keep the order: settled_ lets one settlement
 * through, and fetching_ ties the balance to the refresh requested here.
 */
#include "board/StakeSettlement.h"

#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "core/Texts.h"
#include "platform/ui/Text.h"

namespace talvine::board {

namespace texts = core::texts;

namespace messages = protocol::messages;

namespace {

bool stakeGame(const core::MatchState& match) {
    return match.Multiplayer && match.RoomFee > 0;
}
} // namespace

void StakeSettlement::onEnable() {
    show("", "");
    if (Rating) Rating->text = "";
    subscribeUntilHidden(core::BoardDelegate::onGameOver, &StakeSettlement::onGameOver);
    subscribeUntilHidden(core::BoardDelegate::onServerMessage, &StakeSettlement::onServerMessage);
    subscribeUntilHidden(core::BoardDelegate::onUserVerificationDone, &StakeSettlement::onUserVerificationDone);
}

void StakeSettlement::show(const std::string& outcome, const std::string& balance) {
    if (Outcome) Outcome->text = outcome;
    if (Balance) Balance->text = balance;
}

void StakeSettlement::onGameOver() {
    core::GameManager* gm = core::GameManager::getInstance();
    // A settlement can arrive before the game-over event; settled_ then keeps its outcome from
    // being overwritten by the waiting text.
    if (gm && stakeGame(gm->match()) && !settled_) show(texts::result::Settling, "");
}

void StakeSettlement::onServerMessage(std::string, const messages::ServerMessage& message) {
    const auto* settled = std::get_if<messages::StakeSettled>(&message);
    core::GameManager* gm = core::GameManager::getInstance();
    if (!settled || !gm || !gm->match().Multiplayer || settled_) return;
    settled_ = true;
    const std::int64_t me = gm->match().CurrentUser->ID;
    for (const messages::PlayerRating& r : settled->ratings)
        if (r.player == me && Rating) Rating->text = core::texts::ratingAfterGame(r.rating, r.change);
    // The rating is already written above, so a rated game without a stake still shows it.
    if (settled->stake <= 0) return show("", ""); // nothing was at stake
    std::string outcome;
    // Winner 0 means that nobody won. With stake 50 and prize 90, the user's own ID gives
    // stakeWon(90), another nonzero ID stakeLost(50), and 0 stakeBack(50).
    if (settled->winner == me)
        outcome = texts::result::stakeWon(settled->prize);
    else if (settled->winner != 0)
        outcome = texts::result::stakeLost(settled->stake);
    else
        outcome = texts::result::stakeBack(settled->stake);
    show(outcome, texts::result::Fetching);
    // Set before the request, so that a verification event raised during the call itself is not
    // missed.
    fetching_ = true;
    gm->RefreshGameServer();
}

void StakeSettlement::onUserVerificationDone(std::string, bool) {
    core::GameManager* gm = core::GameManager::getInstance();
    // Verification events that were not preceded by a settlement leave the balance line alone.
    if (!fetching_ || !gm) return;
    fetching_ = false;
    if (Balance) Balance->text = texts::result::balanceNow(gm->match().CurrentUser->allCoins());
}

} // namespace talvine::board
