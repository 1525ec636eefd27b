// The multiplayer controller against a recording room-service client: connection codes, the indicator
// and the pop-up, reconnects, the room operations and the hub raises.
#include "online/MultiplayerController.h"

#include <gtest/gtest.h>

#include "AppHarness.h"
#include "RecordingRoomClient.h"
#include "platform/ui/Image.h"

namespace talvine::testing {
namespace {

using online::MultiplayerController;

// The colours are compared exactly, so these must equal what the controller sets on its indicator.
const engine::Color kGreen{0, 255, 0, 255}, kRed{255, 0, 0, 255}, kYellow{255, 235, 4, 255};

// SetUp brings the controller to the point where it has connected once: the user's id, the login
// token and the server settings are filled in after launch, and the frames that follow let it
// notice them. Tests then report connection codes as the room service would and read the recorded
// calls, the indicator and the pop-up.
struct Controller : AppTest {
    void SetUp() override {
        launch("Offline");
        engine.advance(0.05); // the offline screen sets up its players first
        prefs().setString("TOKEN", "login-token-of-42");
        user().ID = 42;
        config().appKey = "talvine-local";
        config().ipAddress = "127.0.0.1";
        config().port = 7070;
        engine.advance(0.05);
    }
    MultiplayerController& mc() { return *MultiplayerController::getInstance(); }
    // The cast to a reference throws if the registered room client is not the recording one, so a
    // wrong setup fails at once.
    RecordingRoomClient& client() {
        return dynamic_cast<RecordingRoomClient&>(engine.services().get<rooms::RoomClient>());
    }
    void result(std::uint8_t code) {
        client().reportConnection(code);
        engine.advance(0.05); // handed over at the next frame; the pop-up follows at the next fixed step
    }
    bool popUp() { return shown("MultiplayerController/ConnectionPopUp"); }
    engine::Color colour() { return mc().indicator->color; }
    // Counts calls whose recorded text matches exactly, arguments included.
    int count(const std::string& call) { return int(std::count(client().calls.begin(), client().calls.end(), call)); }
};

TEST_F(Controller, ConnectsOnceTheUserAndTheSettingsAreKnownWithTheLoginTokenAsAuthData) {
    // The order matters as well as the content: the client is initialised and given its allowance
    // before it connects.
    EXPECT_EQ(client().calls, (std::vector<std::string>{"initialize talvine-local 127.0.0.1 7070", "allowance 120",
                                                        "connect 42 with auth"}));
    // The recorded call says merely that there was auth data. The token itself is kept apart and
    // checked here.
    EXPECT_EQ(client().auth, "login-token-of-42");
    EXPECT_EQ(client().listenerCount(), 7u);
    // A further second of frames must not start a second connection, although the user and
    // settings are still known.
    engine.advance(1.0);
    EXPECT_EQ(count("connect 42 with auth"), 1) << "once per run";
}

TEST_F(Controller, EachConnectionCodeSetsTheIndicatorAndThePopUp) {
    struct Case {
        std::uint8_t code;
        engine::Color colour;
        bool popUp;
    } cases[] = {{0, kGreen, false}, {1, kRed, true},    {4, kRed, true},   {5, kRed, false},  {6, kRed, false},
                 {8, kGreen, false}, {9, kYellow, true}, {42, kRed, false}, {0, kGreen, false}};
    // The codes run one after another on the same controller, so each also has to undo what the
    // previous one left. Code 42, which has no meaning of its own here, follows 9 and must close
    // its pop-up and turn yellow to red.
    for (const Case& c : cases) {
        result(c.code);
        EXPECT_EQ(mc().ConnectionState, c.code);
        EXPECT_EQ(colour(), c.colour) << int(c.code);
        EXPECT_EQ(popUp(), c.popUp) << int(c.code);
        EXPECT_TRUE(logs.contains("Connection State " + std::to_string(c.code)));
    }
    // Code 0 stands twice in the table, at the start and at the end. Code 8 turns green too but
    // does not ask for the lobby.
    EXPECT_EQ(count("lobby"), 2) << "code 0 asks for the lobby";
    screenshot("connection-indicator.png");
    // The table ended with code 0, so the lost link is reported again to have its pop-up in the
    // picture.
    result(9);
    screenshot("connection-lost.png");
}

TEST_F(Controller, ReconnectFromARefusalRunsTheWholeRoutineWithoutDoublingListeners) {
    // After a refusal there is no session to recover, so the button starts a fresh connection for
    // both codes.
    for (std::uint8_t code : {1, 4}) {
        result(code);
        ASSERT_TRUE(popUp());
        tap("MultiplayerController/ConnectionPopUp/Card/Reconnect");
        EXPECT_EQ(mc().ConnectionState, MultiplayerController::ReconnectPending);
        engine.advance(0.03);
        EXPECT_FALSE(popUp()) << "hidden while the client works";
    }
    // One connection from SetUp and one for each of the two reconnects make three.
    EXPECT_EQ(count("connect 42 with auth"), 3) << ::testing::PrintToString(client().calls);
    // Running the routine three times must leave seven listeners, not 21, or one message would be
    // handled several times over.
    EXPECT_EQ(client().listenerCount(), 7u) << "registered again, kept once";
    // So a chat message reaches the hub once.
    int raised = 0;
    // The subscription is held by this variable, so it has to stay in scope until the message has
    // been counted.
    engine::Scoped watch = core::BoardDelegate::onServerMessage.scoped(core::BoardDelegate::ServerMessage::function(
        this, "n", [&](std::string, const protocol::messages::ServerMessage&) { ++raised; }));
    client().reportChat("GameServer", R"({"TAG":"TURN","PLAYER":"9"})");
    engine.advance(0.02);
    EXPECT_EQ(raised, 1);
}

TEST_F(Controller, ReconnectFromALostLinkAsksForRecoveryAndAReturnTurnsGreen) {
    // The link is established first, so that code 9 is the loss of a working connection.
    result(0);
    result(9);
    ASSERT_TRUE(popUp());
    EXPECT_EQ(colour(), kYellow);
    tap("MultiplayerController/ConnectionPopUp/Card/Reconnect");
    EXPECT_EQ(mc().ConnectionState, MultiplayerController::ReconnectPending);
    // A lost link is recovered, which is a different call from the new connection made after a
    // refusal.
    EXPECT_EQ(count("recover"), 1);
    engine.advance(0.03);
    EXPECT_FALSE(popUp());
    result(8);
    EXPECT_EQ(colour(), kGreen);
    EXPECT_FALSE(popUp());
    // Other states offer nothing.
    result(5);
    // The pop-up is hidden in this state, so the routine is called directly. State 5 must stay as
    // it is and not become pending.
    mc().reconnectWithPopUp();
    EXPECT_EQ(mc().ConnectionState, 5);
    EXPECT_EQ(count("recover"), 1);
}

TEST_F(Controller, ALinkThatCannotBeRecoveredIsToldAndARefusedConnectionIsNot) {
    result(0);
    // The same code 5 has two meanings here. With no drop before it, it is a plain failure and the
    // indicator is enough; after code 9 it means that the recovery failed, and the player is told.
    result(5);
    EXPECT_EQ(messageBox().first, "") << "no drop came before: the indicator says it";
    result(0);
    result(9);
    // A repeated loss keeps the controller recovering and must not be taken for a new start.
    result(9);
    EXPECT_TRUE(mc().recovering());
    EXPECT_FALSE(mc().connected());
    result(5);
    EXPECT_EQ(messageBox(), std::make_pair(std::string("Error"),
                                           std::string("The connection to the game server could not be restored.")));
    // The first message is closed, so the next one is read from a box opened afresh.
    tap("MessagePanel/Panel/Card/Ok");
    // During an online game on the board, the player learns the game is gone too.
    gm().matchWriter().playOnline();
    gm().matchWriter().opponentFound();
    engine.loadSceneNow("Board");
    engine.advance(0.05);
    result(0);
    EXPECT_TRUE(mc().connected());
    result(9);
    tap("MultiplayerController/ConnectionPopUp/Card/Reconnect");
    // The tap has already replaced state 9 with the pending one, so the controller must still know
    // about the drop when code 5 arrives.
    result(5);
    EXPECT_EQ(messageBox().second, "The connection to the game server could not be restored in time, so this game is "
                                   "lost. You can play again from the lobby.");
}

TEST_F(Controller, ARoomClosedByTheServiceIsPassedOnWithItsReason) {
    std::vector<std::string> closed;
    engine::Scoped watch =
        MultiplayerController::onRoomClosedNotice.scoped(engine::Handler<std::string, std::string>::function(
            this, "c", [&](std::string room, std::string why) { closed.push_back(room + ": " + why); }));
    client().reportRoomClosed("QX7M4P", "No one joined this private table in time.");
    // The notice is handed over at a frame, so the list stays empty until time advances.
    engine.advance(0.02);
    EXPECT_EQ(closed, std::vector<std::string>{"QX7M4P: No one joined this private table in time."});
}

TEST_F(Controller, ChangedRoomPropertiesAreLoggedWithTheRoomsDataOrTheGameValue) {
    const rooms::RoomInfo room{"AC3DE4", "Connect", 2, "Match"};
    // The log is compared as a whole, so the lines from starting up are removed first.
    logs.clear();
    client().reportPropertiesUpdated(room);
    client().reportPropertiesChanged(room, "77", {{"FEE", 50}, {"GAME", 3}});
    client().reportPropertiesChanged(room, "77", {{"FEE", 50}}, {{"GAME", 1}}); // "GAME" only among the locked
    engine.advance(0.02);
    // The last line ends after the space: a "GAME" that is merely among the locked properties
    // gives no value.
    EXPECT_EQ(logs.texts(), (std::vector<std::string>{"onUpdateProperty AC3DE4 Match (owner Connect, at most 2 users)",
                                                      "onUserChangeRoomProperty 3", "onUserChangeRoomProperty "}));
}

TEST_F(Controller, RoomOperationsAndMessagesGoThroughTheClient) {
    gm().matchWriter().setStake(50);
    gm().matchWriter().chooseTable(1);
    // The properties are optional, so their presence is asserted before they are read.
    ASSERT_TRUE(MultiplayerController::RoomProperty());
    // The stake of 50 becomes FEE and table 1 becomes ROOM_TYPE. Joining and creating below carry
    // the same two values.
    EXPECT_EQ(*MultiplayerController::RoomProperty(), (rooms::Properties{{"FEE", 50}, {"ROOM_TYPE", 1}}));
    client().calls.clear();
    mc().JoinRoom();
    mc().createRoom();
    // The trailing space is passed on unchanged, as the expected call shows: this method does not
    // tidy the id.
    mc().joinRoomWithID("AC3DE4 ");
    mc().subscribeRoom("AC3DE4");
    mc().LeaveRoom("AC3DE4");
    EXPECT_EQ(client().calls,
              (std::vector<std::string>{"join with FEE=50 ROOM_TYPE=1", "create Match Connect 2 FEE=50 ROOM_TYPE=1",
                                        "join AC3DE4 ", "subscribe AC3DE4", "leave AC3DE4"}));
    user().Name = "Player1";
    user().Avatar = "Avatar (2)";
    // Neither this empty chat line nor the bare "x" after it shows up in sent. The game request is
    // the one text that does.
    mc().sendChat("");
    mc().sendMsg("x");
    mc().MakeGameRequest();
    EXPECT_EQ(sent,
              std::vector<std::string>{R"x({"TAG":"GAME_REQUEST", "DISPLAY_NAME":"Player1", "PIC":"Avatar (2)"})x"});

    std::vector<std::string> joined;
    engine::Scoped watch = core::BoardDelegate::onRoomJoin.scoped(core::BoardDelegate::RoomJoin::function(
        this, "j", [&](core::RoomResult r) { joined.push_back(std::to_string(r.result) + " " + r.data.id); }));
    // Just the room is filled in. The result keeps its default, which reaches the hub as 0.
    rooms::RoomOutcome o;
    o.room.id = "AC3DE4";
    o.room.maxUsers = 2;
    client().reportJoined(o);
    engine.advance(0.02);
    EXPECT_EQ(joined, std::vector<std::string>{"0 AC3DE4"});
}

TEST_F(Controller, EachChatTextIsReadOnceAndOnlyItsGameMessageReachesTheHub) {
    namespace messages = protocol::messages;
    std::vector<std::pair<std::string, messages::ServerMessage>> raised;
    engine::Scoped watch = core::BoardDelegate::onServerMessage.scoped(core::BoardDelegate::ServerMessage::function(
        this, "m", [&](std::string sender, const messages::ServerMessage& m) { raised.emplace_back(sender, m); }));
    logs.clear();
    // Three of the six texts are game messages: the turn, the chat and the time value. The other
    // three fail in different ways: one is not JSON, one has an unknown tag and one has a player
    // id that is no number.
    for (const char* text : {R"({"TAG":"TURN","PLAYER":"9"})", "not json", R"({"TAG":"SOMETHING_ELSE"})",
                             R"({"TAG":"TURN","PLAYER":"nine"})",
                             R"({"TAG":"CHAT", "player":"Ravi", "message":"my secret line", "player_id":"77"})",
                             R"({"TAG":"TIME_VALUE","VALUE":"29"})"})
        client().reportChat("GameServer", text);
    engine.advance(0.02);
    // The good texts arrive in the order sent, with the bad ones between them causing no gap or
    // stop. Asserted because the entries are read by index.
    ASSERT_EQ(raised.size(), 3u);
    EXPECT_EQ(raised[0].first, "GameServer");
    EXPECT_EQ(raised[0].second, messages::ServerMessage{messages::Turn{9}});
    EXPECT_EQ(raised[1].second, messages::ServerMessage(messages::Chat{"Ravi", "my secret line", 77}));
    EXPECT_EQ(raised[2].second, messages::ServerMessage{messages::TimeValue{29}});
    int dropped = 0;
    for (const auto& line : logs.lines()) {
        // The comparison adds 1 for a warning and 0 for other levels, so dropped ends as the
        // number of warnings.
        dropped += line.level == log::Level::Warning;
        EXPECT_EQ(line.text.find("secret"), std::string::npos) << "no chat text in the log";
        EXPECT_EQ(line.text.find("TAG"), std::string::npos) << "no message text in the log: " << line.text;
    }
    EXPECT_EQ(dropped, 3) << "each text that is no game message is dropped once, with a line";
}

TEST_F(Controller, ASecondControllerDestroysItselfAndTheFirstKeepsItsConnection) {
    MultiplayerController* first = &mc();
    // Loading the scene again brings a second controller, while the first has survived the change
    // of scene.
    engine.loadSceneNow("Offline");
    engine.advance(0.05);
    EXPECT_EQ(MultiplayerController::getInstance(), first);
    EXPECT_EQ(count("connect 42 with auth"), 1);
    // Were the second controller to register before giving way, there would be more than seven
    // listeners and messages would be handled twice.
    EXPECT_EQ(client().listenerCount(), 7u);
}

} // namespace
} // namespace talvine::testing
