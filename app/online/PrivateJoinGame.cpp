/*
 * Takes the user from a typed code to a paid seat in steps driven by the room service's answers.
 * roomStatus holds the progress: 1 once joined, 2 once subscribed, 0 after the table is given up.
 * The stake read on joining is judged on subscribing and charged against the user's coins on
 * paying. Every way out leaves the room before roomStatus is cleared, because leaveGameAndRoom()
 * skips the room when the status is below 1.
 */
#include "online/PrivateJoinGame.h"

#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "core/Texts.h"
#include "online/MultiplayerController.h"
#include "online/StakeTerms.h"
#include "platform/engine/GameObject.h"
#include "platform/log/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

namespace talvine::online {

namespace texts = core::texts;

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

// The base call brings back what coverBehind() hid in onEnable(), so it must stay.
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
    // Set before the request goes out; onRoomJoin() ends the loading sign, and gives the button
    // back only on a refusal.
    showLoading(true);
    allowJoin(false);
    mc->joinRoomWithID(PrivatePanelCode->text());
}

void PrivateJoinGame::onRoomJoin(core::RoomResult result) {
    log::info("Rooom Join " + std::to_string(result.result));
    showLoading(false);
    if (result.result != 0) {
        setMessage(texts::joinTable::WrongCode);
        allowJoin(true); // the code may be corrected and tried again
        return;
    }
    roomStatus = 1;
    RoomNumber = result.data.id;
    auto fee = result.data.properties.find("FEE");
    // A missing or negative fee becomes -1, "not known", while 0 is a valid stake. It is acted on
    // in onRoomSubscribe(), once seated.
    tableFee_ = fee != result.data.properties.end() && fee->second >= 0 ? fee->second : -1;
    if (MultiplayerController* mc = controller()) mc->subscribeRoom(RoomNumber);
    setMessage(texts::onlineTable::Joined);
}

void PrivateJoinGame::onRoomSubscribe(core::RoomResult result) {
    log::info("Rooom Sub " + std::to_string(result.result));
    // The room is still joined here (roomStatus 1), so closing the panel leaves it.
    if (result.result != 0) {
        setMessage(texts::joinTable::NotReached);
        return;
    }
    roomStatus = 2;
    RoomNumber = result.data.id;
    setMessage("");
    if (tableFee_ < 0) { // nobody may pay what they cannot be told
        leaveGameAndRoom();
        roomStatus = 0;
        setMessage(texts::joinTable::UnreadableStake);
        allowJoin(true);
        return;
    }
    // Seated, and nothing taken: the game is asked for once the user agrees to the stake.
    const long long coins = core::GameManager::getInstance()->match().CurrentUser->allCoins();
    if (ConfirmStake) ConfirmStake->text = stakeTerms(tableFee_);
    if (ConfirmCoins) ConfirmCoins->text = texts::common::yourCoins(coins);
    if (PayCaption) PayCaption->text = texts::onlineTable::pay(tableFee_);
    if (PayButton) PayButton->interactable = true;
    showQuestion(true);
}

void PrivateJoinGame::pay() {
    MultiplayerController* mc = controller();
    if (!mc || roomStatus != 2 || tableFee_ < 0) return;
    core::GameManager& gm = *core::GameManager::getInstance();
    const long long coins = gm.match().CurrentUser->allCoins();
    // The coins are read anew, as they may have changed since the question was shown. Exactly the
    // stake is enough: 500 coins pay 500. With fewer the question stays up and the user can tap
    // again.
    if (coins < tableFee_) {
        setMessage(texts::joinTable::tooFewCoins(tableFee_, coins));
        return;
    }
    setMessage("");
    gm.matchWriter().setStake(tableFee_);
    mc->MakeGameRequest();
    if (PayButton) PayButton->interactable = false; // one request; the game server starts the game
    if (ConfirmCoins) ConfirmCoins->text = texts::common::StartingGame;
}

// Nothing has to be paid back when the question is declined before paying, since only pay() sets
// the stake and asks for the game.
void PrivateJoinGame::decline() {
    leaveGameAndRoom();
    roomStatus = 0;
    setMessage("");
    showQuestion(false);
    allowJoin(true);
}

void PrivateJoinGame::onPlayersListed(bool othersListed) {
    // A list with only the user on it counts once subscribed; before that it says nothing about
    // the maker having left.
    if (othersListed || roomStatus != 2) return;
    leaveGameAndRoom();
    roomStatus = 0;
    showQuestion(false);
    setMessage(texts::joinTable::MakerLeft);
    allowJoin(true);
}

void PrivateJoinGame::codeChanged() {
    // While a join runs or the user is seated the button is off, and the message then tells of
    // that table, so editing the code must not wipe it.
    if (JoinButton && JoinButton->interactable) setMessage("");
}

void PrivateJoinGame::closePanel() {
    leave();
}

} // namespace talvine::online
