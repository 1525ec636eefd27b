#pragma once
// The room panel: brings the user into a room for the chosen stake (an existing one with the same stake,
// else a new one) or, for a private table, into a new room whose id is the code the user passes on.
// Waits there with the waiting window or the code until the game server starts the game, then opens the
// board screen. Closing it leaves the room.
#include "core/RoomResult.h"
#include "online/RoomPanel.h"

namespace talvine::online {

class CreateTable : public RoomPanel {
public:
    ui::Text* RoomID = nullptr;                   // the private table's code
    engine::GameObject* ShareCodePanel = nullptr; // the part that shows the code
    engine::GameObject* OpponentFind = nullptr;   // the waiting window (OpponentSearchingWindow)
    ui::Text* Heading = nullptr;                  // the panel's title: a stake table or a private one
    engine::GameObject* CopiedNote = nullptr;     // shown once the code is on the clipboard
    ui::Text* CodeStake = nullptr;                // the private table's stake, beside its code

    // The close action.
    void leaveRoom();
    // Puts the code where the player can paste it (the clipboard on the desktop).
    void shareCode();

    void onRoomJoin(core::RoomResult result);
    void onRoomCreated(core::RoomResult result);
    void onRoomSubscribe(core::RoomResult result);

    void onEnable() override;
};

} // namespace talvine::online
