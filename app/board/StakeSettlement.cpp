#include "board/StakeSettlement.h"

#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "core/Texts.h"
#include "platform/ui/Text.h"

namespace talvine::board {

namespace messages = protocol::messages;

namespace {
constexpr const char* kSettling = "Settling the stakes...";
constexpr const char* kFetching = "Updating your balance...";
constexpr const char* kBalance = "Your coins now: ";

std::string coins(std::int64_t n) {
    return std::to_string(n) + (n == 1 ? " coin" : " coins");
}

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
    if (gm && stakeGame(gm->match()) && !settled_) show(kSettling, "");
}

void StakeSettlement::onServerMessage(std::string, const messages::ServerMessage& message) {
    const auto* settled = std::get_if<messages::StakeSettled>(&message);
    core::GameManager* gm = core::GameManager::getInstance();
    if (!settled || !gm || !gm->match().Multiplayer || settled_) return;
    settled_ = true;
    const std::int64_t me = gm->match().CurrentUser->ID;
    for (const messages::PlayerRating& r : settled->ratings)
        if (r.player == me && Rating) Rating->text = core::texts::ratingAfterGame(r.rating, r.change);
    if (settled->stake <= 0) return show("", ""); // nothing was at stake
    std::string outcome;
    if (settled->winner == me)
        outcome = "You won " + coins(settled->prize) + ".";
    else if (settled->winner != 0)
        outcome = "You lost your stake of " + coins(settled->stake) + ".";
    else
        outcome = "Your stake of " + coins(settled->stake) + " is back.";
    show(outcome, kFetching);
    fetching_ = true;
    gm->RefreshGameServer();
}

void StakeSettlement::onUserVerificationDone(std::string, bool) {
    core::GameManager* gm = core::GameManager::getInstance();
    if (!fetching_ || !gm) return;
    fetching_ = false;
    if (Balance) Balance->text = kBalance + std::to_string(gm->match().CurrentUser->allCoins());
}

} // namespace talvine::board
