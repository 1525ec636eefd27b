#pragma once
// The app's static event hub: screens that do not hold each other notify each other here. Handlers
// subscribe when their screen is shown and unsubscribe when it is hidden. Also the share function.
// A game-server message arrives read once (online::MultiplayerController), as its typed value.
#include <string>

#include "core/RoomResult.h"
#include "platform/engine/Event.h"
#include "protocol/messages/ServerMessage.h"

namespace talvine::core {

class BoardDelegate {
public:
    BoardDelegate() = delete;

    // Handler types.
    using StartGame = engine::Handler<>;
    using ChangeTurn = engine::Handler<>;
    using OpenOTPContainer = engine::Handler<std::string, std::string, std::string, std::string, std::string>;
    using VarifyOTP = engine::Handler<>;
    using MakeBotAction = engine::Handler<>;
    using UserVerificationDone = engine::Handler<std::string, bool>;
    using GameOver = engine::Handler<>;
    using ServerMessage = engine::Handler<std::string, const protocol::messages::ServerMessage&>;
    using RoomCreated = engine::Handler<RoomResult>;
    using RoomJoin = engine::Handler<RoomResult>;
    using RoomSubscribe = engine::Handler<RoomResult>;

    // Events.
    static inline engine::Event<> onStartGame;
    static inline engine::Event<> onChangeTurn;
    static inline engine::Event<std::string, std::string, std::string, std::string, std::string> onOpenOTPContainer;
    static inline engine::Event<> onVarifyOTP;
    static inline engine::Event<> onMakeBotAction;
    static inline engine::Event<std::string, bool> onUserVerificationDone;
    static inline engine::Event<> onGameOver;
    static inline engine::Event<std::string, const protocol::messages::ServerMessage&> onServerMessage;
    static inline engine::Event<RoomResult> onRoomCreated;
    static inline engine::Event<RoomResult> onRoomJoin;
    static inline engine::Event<RoomResult> onRoomSubscribe;

    // Raise operations.
    static void startGame() { onStartGame.raise(); }
    static void changeTurn() { onChangeTurn.raise(); }
    static void sendOTP(const std::string& name, const std::string& type, const std::string& description,
                        const std::string& extraa, const std::string& data) {
        onOpenOTPContainer.raise(name, type, description, extraa, data);
    }
    static void doneOTP() { onVarifyOTP.raise(); }
    static void makeBotTurn() { onMakeBotAction.raise(); }
    static void refreshDone(const std::string& message, bool status) { onUserVerificationDone.raise(message, status); }
    static void GameFinish() { onGameOver.raise(); }
    static void chatRecevied(const std::string& sender, const protocol::messages::ServerMessage& message) {
        onServerMessage.raise(sender, message);
    }
    static void roomCreated(const RoomResult& eventObj) { onRoomCreated.raise(eventObj); }
    static void roomJoined(const RoomResult& eventObj) { onRoomJoin.raise(eventObj); }
    static void roomSubscribe(const RoomResult& eventObj) { onRoomSubscribe.raise(eventObj); }

    // Hands a text to the phone's share function (a send intent on Android; the clipboard on the
    // desktop).
    static void shareText(const std::string& message);

    // Empties every list (tests).
    static void clearAll();
};

} // namespace talvine::core
