#pragma once
// What the two panels that bring the user into a room share: the room they joined (kept across showings),
// the busy symbol and the status line, the game server's "ROOM_INFO" and "START_DEAL" that hand over to
// the board screen, the close action, and a room the service closes under them (the player is told why).
#include <string>

#include "platform/engine/Component.h"
#include "protocol/messages/ServerMessage.h"

namespace talvine::ui {
class Text;
}

namespace talvine::online {

class MultiplayerController;

class RoomPanel : public engine::Component {
public:
    engine::GameObject* loading = nullptr;
    ui::Text* RoomMessage = nullptr;
    int roomStatus = 0; // 0 no room yet, 1 room joined, 2 joined and subscribed
    std::string RoomNumber;
    // The card this panel opens over: hidden while the panel is up, so nothing of it shows around the edges.
    engine::GameObject* Behind = nullptr;

    // Opens the board once the opponent is known.
    void startGame();
    // "ROOM_INFO" fills the opponent, "START_DEAL" opens the board, "MATCH_FOUND" moves the user to the table
    // named; every other tag is ignored.
    void onServerMessage(std::string sender, const protocol::messages::ServerMessage& message);
    // The room service closed a room; the panel's own room takes the panel down with the reason.
    void onRoomClosed(std::string roomId, std::string reason);

    void onDisable() override;

protected:
    // A "ROOM_INFO" was read: whether it named a player other than the user.
    virtual void onPlayersListed(bool othersListed) { (void)othersListed; }
    MultiplayerController* controller() const;
    void setMessage(const std::string& text);
    void showLoading(bool shown);
    // Called when shown: the card behind goes until the panel is hidden.
    void coverBehind();
    // Subscribes the two handlers above until hidden (after the panel's own room results).
    void subscribeGameMessages();
    // "LEAVE_GAME", then the room left once one was joined.
    void leaveGameAndRoom();
    // leaveGameAndRoom, then the panel hidden.
    void leave();
};

} // namespace talvine::online
