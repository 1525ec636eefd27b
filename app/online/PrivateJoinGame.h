#pragma once
// The private-join panel: the user types the code of a friend's private table and the panel joins that
// room, subscribes and asks for the game; the board opens when the game server starts it. Closing it
// leaves the room.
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

    // The join action: the room whose id is the typed text, unchanged.
    void joinGame();
    // The close action.
    void closePanel();
    // The typed code changed: an earlier refusal no longer applies.
    void codeChanged();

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
};

} // namespace talvine::online
