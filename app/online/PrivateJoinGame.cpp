#include "online/PrivateJoinGame.h"

#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "online/MultiplayerController.h"
#include "online/StakeTerms.h"
#include "platform/engine/GameObject.h"
#include "platform/log/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

namespace talvine::online {

namespace {
constexpr const char* kUnreadableStake = "This table's stake cannot be read, so it cannot be joined.";
constexpr const char* kStarting = "Waiting for the game to start...";
constexpr const char* kCoins = "Your coins: ";

std::string payCaption(int fee) {
    return fee > 0 ? "Pay " + std::to_string(fee) + " and play" : "Play";
}
std::string tooFewCoins(int fee, long long coins) {
    return "You need " + std::to_string(fee) + " coins for this table and have " + std::to_string(coins) + ".";
}
} // namespace

void PrivateJoinGame::onEnable() {
    coverBehind();
    setMessage("");
    showLoading(false);
    allowJoin(true);
    showQuestion(false);
    subscribeUntilHidden(core::BoardDelegate::onRoomJoin, &PrivateJoinGame::onRoomJoin);
    subscribeUntilHidden(core::BoardDelegate::onRoomSubscribe, &PrivateJoinGame::onRoomSubscribe);
    subscribeGameMessages();
}

void PrivateJoinGame::onDisable() {
    RoomPanel::onDisable();
    setMessage("");
}

void PrivateJoinGame::allowJoin(bool allowed) {
    if (JoinButton) JoinButton->interactable = allowed;
}

void PrivateJoinGame::showQuestion(bool shown) {
    for (engine::GameObject* part : CodeEntry)
        if (part) part->setActive(!shown);
    if (Confirm) Confirm->setActive(shown);
}

void PrivateJoinGame::joinGame() {
    MultiplayerController* mc = controller();
    if (!mc || !PrivatePanelCode) return;
    showLoading(true);
    allowJoin(false);
    mc->joinRoomWithID(PrivatePanelCode->text());
}

void PrivateJoinGame::onRoomJoin(core::RoomResult result) {
    log::info("Rooom Join " + std::to_string(result.result));
    showLoading(false);
    if (result.result != 0) {
        setMessage("Board is not find. You entered a wrong code.");
        allowJoin(true); // the code may be corrected and tried again
        return;
    }
    roomStatus = 1;
    RoomNumber = result.data.id;
    auto fee = result.data.properties.find("FEE");
    tableFee_ = fee != result.data.properties.end() && fee->second >= 0 ? fee->second : -1;
    if (MultiplayerController* mc = controller()) mc->subscribeRoom(RoomNumber);
    setMessage("Room is join");
}

void PrivateJoinGame::onRoomSubscribe(core::RoomResult result) {
    log::info("Rooom Sub " + std::to_string(result.result));
    if (result.result != 0) {
        setMessage("Room is not subscribe");
        return;
    }
    roomStatus = 2;
    RoomNumber = result.data.id;
    setMessage("");
    if (tableFee_ < 0) { // nobody may pay what they cannot be told
        leaveGameAndRoom();
        roomStatus = 0;
        setMessage(kUnreadableStake);
        allowJoin(true);
        return;
    }
    // Seated, and nothing taken: the game is asked for once the user agrees to the stake.
    const long long coins = core::GameManager::getInstance()->match().CurrentUser->allCoins();
    if (ConfirmStake) ConfirmStake->text = stakeTerms(tableFee_);
    if (ConfirmCoins) ConfirmCoins->text = kCoins + std::to_string(coins);
    if (PayCaption) PayCaption->text = payCaption(tableFee_);
    if (PayButton) PayButton->interactable = true;
    showQuestion(true);
}

void PrivateJoinGame::pay() {
    MultiplayerController* mc = controller();
    if (!mc || roomStatus != 2 || tableFee_ < 0) return;
    core::GameManager& gm = *core::GameManager::getInstance();
    const long long coins = gm.match().CurrentUser->allCoins();
    if (coins < tableFee_) {
        setMessage(tooFewCoins(tableFee_, coins));
        return;
    }
    setMessage("");
    gm.matchWriter().setStake(tableFee_);
    mc->MakeGameRequest();
    if (PayButton) PayButton->interactable = false; // one request; the game server starts the game
    if (ConfirmCoins) ConfirmCoins->text = kStarting;
}

void PrivateJoinGame::decline() {
    leaveGameAndRoom();
    roomStatus = 0;
    setMessage("");
    showQuestion(false);
    allowJoin(true);
}

void PrivateJoinGame::onPlayersListed(bool othersListed) {
    if (othersListed || roomStatus != 2) return;
    leaveGameAndRoom();
    roomStatus = 0;
    showQuestion(false);
    setMessage("The player who made this table has left it. Ask your friend for a new code.");
    allowJoin(true);
}

void PrivateJoinGame::codeChanged() {
    if (JoinButton && JoinButton->interactable) setMessage("");
}

void PrivateJoinGame::closePanel() {
    leave();
}

} // namespace talvine::online
