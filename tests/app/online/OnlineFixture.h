#pragma once
// The online screens' tests: a logged-in user whose multiplayer controller is connected to the recording
// room-service client (the test plays the room service's part), with a stake list from the backend.
#include <algorithm>

#include <gtest/gtest.h>

#include "AppHarness.h"
#include "RecordingRoomClient.h"
#include "online/MultiplayerController.h"

namespace talvine::testing {

struct OnlineFixture : AppTest {
    static constexpr int kMe = 42;
    static constexpr int kThem = 77;

    void SetUp() override {
        launch("Offline");
        engine.advance(0.05); // the offline screen sets up its players first
        prefs().setString("TOKEN", "login-token-of-42");
        core::UserController& me = user();
        me.ID = kMe;
        me.Name = "Asha";
        me.Avatar = "Avatar (3)";
        me.DepositCoin = 100;
        config().ipAddress = "127.0.0.1";
        config().port = 7070;
        config().TablePrice = nlohmann::json::parse(R"({"ONLINE":[
            {"price":"10","TimingLabel":"Open all day","ON":"1"},
            {"price":"50","TimingLabel":"Open in the evening","ON":"1"},
            {"price":"100","TimingLabel":"Opens soon","ON":"0"}]})");
        config().CommissionPercent = 10;
        engine.advance(0.05);
        connection(0);
    }

    RecordingRoomClient& client() {
        return dynamic_cast<RecordingRoomClient&>(engine.services().get<rooms::RoomClient>());
    }
    online::MultiplayerController& mc() { return *online::MultiplayerController::getInstance(); }
    void connection(std::uint8_t code) {
        client().reportConnection(code);
        engine.advance(0.05);
    }
    // The room service's answers, handed over at the next frame as the real client does.
    static rooms::RoomOutcome outcome(std::uint8_t code, const std::string& room,
                                      const rooms::Properties& properties = {}) {
        rooms::RoomOutcome o;
        o.result = code;
        o.room.id = room;
        o.room.maxUsers = 2;
        o.room.properties = properties;
        return o;
    }
    void joined(std::uint8_t code, const std::string& room = "AC3DE4", const rooms::Properties& properties = {}) {
        client().reportJoined(outcome(code, room, properties));
        engine.advance(0.02);
    }
    void created(std::uint8_t code, const std::string& room = "AC3DE4") {
        client().reportCreated(outcome(code, room));
        engine.advance(0.02);
    }
    void subscribed(std::uint8_t code, const std::string& room = "AC3DE4") {
        client().reportSubscribed(outcome(code, room));
        engine.advance(0.02);
    }
    void server(const std::string& text) {
        client().reportChat("GameServer", text);
        engine.advance(0.02);
    }
    // The room client's calls since the last look.
    std::vector<std::string> calls() {
        auto out = client().calls;
        client().calls.clear();
        return out;
    }

    void openLobby() {
        engine.loadSceneNow("Lobby");
        engine.frame(0);
        calls();
        sent.clear();
    }
};

inline const std::string kGameRequest = R"x({"TAG":"GAME_REQUEST", "DISPLAY_NAME":"Asha", "PIC":"Avatar (3)"})x";
inline const std::string kLeaveGame = R"({"TAG":"LEAVE_GAME"})";

} // namespace talvine::testing
