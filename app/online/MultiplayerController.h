#pragma once
// The app's link to the game server: writes the game-server messages and sends them as room chat.
// One instance for the whole run. The room-service connection plugs in as the chat sender; until
// one is connected, sends go nowhere (a send that cannot go out is dropped without report).
#include <functional>
#include <string>

#include "core/OnlineMatch.h"
#include "platform/engine/Engine.h"

namespace talvine::online {

class MultiplayerController : public engine::Component, public core::OnlineMatch {
public:
    static MultiplayerController* getInstance() { return engine::instanceOf<MultiplayerController>(); }

    // Message writers; each hands its text to sendChat.
    void MakeGameRequest();
    void MakeMove(int move) override;
    void TurnRecived() override;
    void LeaveGame() override;
    void MoveComplete() override;

    // Sends a chat text to the joined room; "" is not sent; failures are swallowed.
    void sendChat(const std::string& msg);
    void SendChatMessage(const std::string& message) { sendChat(message); }
    void sendMsg(const std::string&) {}

    // The room-service client's send (set when a client exists).
    std::function<void(const std::string&)> chatSender;

    void awake() override;
};

} // namespace talvine::online
