#pragma once
// The private-join panel: the user types the code of a friend's private table and the panel joins that
// room and subscribes; then it shows the table's stake (a property of the room) with what its winner takes
// and the user's coins, and asks for the game only once the user agrees to pay it (the game server takes
// the stakes when both players have asked). Declining leaves the table, as closing does; the board opens
// when the game server starts the game.
#include <vector>

#include "core/RoomResult.h"
#include "online/RoomPanel.h"

namespace talvine::ui {
class Button;
class InputField;
} // namespace talvine::ui

namespace talvine::online {

class PrivateJoinGame : public RoomPanel {
public:
    ui::InputField* PrivatePanelCode = nullptr;
    // Not tappable while a join is under way or once it succeeded, so one tap joins once.
    ui::Button* JoinButton = nullptr;
    // The code entry (hidden while the stake is asked about) and the stake question with its parts.
    std::vector<engine::GameObject*> CodeEntry;
    engine::GameObject* Confirm = nullptr;
    ui::Text* ConfirmStake = nullptr;
    ui::Text* ConfirmCoins = nullptr;
    ui::Text* PayCaption = nullptr;
    ui::Button* PayButton = nullptr;

    // The join action: the room whose id is the typed text, unchanged.
    void joinGame();
    // The close action.
    void closePanel();
    // The typed code changed: an earlier refusal no longer applies.
    void codeChanged();
    // The stake question's answers.
    void pay();
    void decline();

    void onRoomJoin(core::RoomResult result);
    void onRoomSubscribe(core::RoomResult result);

    void onEnable() override;
    void onDisable() override;

protected:
    // A friend's table lists its creator; one that lists only the user was left by its creator: the
    // user is told and leaves it, and may type another code.
    void onPlayersListed(bool othersListed) override;

private:
    void allowJoin(bool allowed);
    // The code entry, or the stake question of the table joined.
    void showQuestion(bool shown);
    int tableFee_ = -1; // the joined table's stake; -1 while not known
};

} // namespace talvine::online
