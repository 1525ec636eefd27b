// The app's real room-service client and controller against the real arena and backend: the app's user
// meets a test client in a stake room, the board receives the game server's real messages, and a dropped
// link comes back with what was missed.
#include <gtest/gtest.h>

#include "../../server/arena/ArenaClient.h"
#include "AppHarness.h"
#include "BackendProcess.h"
#include "arena/Arena.h"
#include "board/BoardManager.h"
#include "board/TokenCell.h"
#include "common/ServerClock.h"
#include "online/MultiplayerController.h"
#include "platform/desktop/rooms/WebSocketRoomClient.h"
#include "platform/ui/Input.h"
#include "protocol/messages/PlayerMessage.h"
#include "protocol/messages/ServerMessage.h"

namespace talvine::testing {
namespace {

using online::MultiplayerController;
namespace messages = protocol::messages;

struct OnlineMatch : ::testing::Test {
    test::BackendProcess backend;
    std::shared_ptr<server::ManualClock> arenaClock = std::make_shared<server::ManualClock>();
    std::unique_ptr<arena::Arena> hall;
    AppHarness app;
    rooms::WebSocketRoomClient* client = nullptr;

    void SetUp() override {
        arena::ArenaOptions o;
        o.backendUrl = "http://127.0.0.1:" + std::to_string(backend.port());
        o.internalSecret = test::kInternalSecret;
        o.settings.idleSeconds = o.settings.handshakeSeconds = 100000;
        o.settings.messageBurst = 100000;
        hall = std::make_unique<arena::Arena>(o, arenaClock);
        hall->start();
        auto real = std::make_shared<rooms::WebSocketRoomClient>(app.engine.mainQueue());
        client = real.get();
        app.engine.services().provide<rooms::RoomClient>(real);
    }
    MultiplayerController& mc() { return *MultiplayerController::getInstance(); }
};

TEST_F(OnlineMatch, TheAppPlaysAStakeMatchOverTheRealRoomServiceAndRecoversADroppedLink) {
    auto me = backend.registerUser("", "pw secret", "Asha");
    auto them = backend.registerUser("", "pw secret", "Ravi");
    backend.deposit(me, 100);
    backend.deposit(them, 100);

    app.launch("Offline");
    app.engine.advance(0.05);
    app.prefs().setString("TOKEN", me.token);
    app.user().ID = int(me.id);
    app.user().Name = "Asha";
    app.config().ipAddress = "127.0.0.1";
    app.config().port = hall->port();
    // ConnectionState starts at 0 too: wait for the client's result itself.
    ASSERT_TRUE(app.settle([&] { return app.logs.contains("Connection State 0"); })) << mc().ConnectionState;

    // The opponent waits in a stake room at 50.
    test::ArenaClient other(hall->port());
    ASSERT_EQ(other.connect(std::to_string(them.id), them.token).code, 0);
    const std::string room = other.create(50, 1).room->id;
    other.roomOp(protocol::rooms::op::Join, room);
    other.roomOp(protocol::rooms::op::Subscribe, room);
    other.chat(room, R"({"TAG":"GAME_REQUEST", "DISPLAY_NAME":"Ravi", "PIC":""})");

    // The app finds it by its properties, subscribes and asks for the game, as the room panel does.
    std::vector<messages::ServerMessage> heard;
    std::vector<std::string> steps;
    engine::Scoped onJoin = core::BoardDelegate::onRoomJoin.scoped(
        core::BoardDelegate::RoomJoin::function(this, "j", [&](core::RoomResult r) {
            steps.push_back("joined " + std::to_string(r.result));
            mc().subscribeRoom(r.data.id);
        }));
    engine::Scoped onSub = core::BoardDelegate::onRoomSubscribe.scoped(
        core::BoardDelegate::RoomSubscribe::function(this, "s", [&](core::RoomResult r) {
            steps.push_back("subscribed " + std::to_string(r.result) + " " + r.data.id);
            mc().MakeGameRequest();
        }));
    engine::Scoped onMessage = core::BoardDelegate::onServerMessage.scoped(core::BoardDelegate::ServerMessage::function(
        this, "m", [&](std::string, const messages::ServerMessage& m) { heard.push_back(m); }));
    app.gm().matchWriter().setStake(50);
    app.gm().matchWriter().chooseTable(1);
    mc().JoinRoom();
    auto dealt = [&] {
        return std::any_of(heard.begin(), heard.end(),
                           [](const auto& m) { return std::holds_alternative<messages::StartDeal>(m); });
    };
    ASSERT_TRUE(app.settle(dealt)) << ::testing::PrintToString(steps) << heard.size();
    EXPECT_EQ(steps, (std::vector<std::string>{"joined 0", "subscribed 0 " + room}));

    // The board opens for the match, as the room panel does on "START_DEAL".
    auto& gm = app.gm();
    app.playOnlineAgainst(int(them.id));
    app.engine.loadSceneNow("Board");
    app.engine.advance(1.1);
    hall->advance(2000);
    ASSERT_TRUE(app.settle([&] { return gm.match().TurnPlayer != nullptr; }));
    auto* board = app.engine.findByPath("Canvas/BoardManager")->getComponent<board::BoardManager>();
    if (gm.match().TurnPlayer != gm.match().CurrentUser) {
        ASSERT_NE(other.waitTag("TURN"), "");
        other.chat(room, R"({"TAG":"Move", "VALUE":"6"})");
        ASSERT_TRUE(app.settle([&] { return gm.match().TurnPlayer == gm.match().CurrentUser; }));
    }
    // The user's tap goes to the game server; the token drops when "MOVE_DONE" comes back.
    std::string error;
    ASSERT_TRUE(ui::tapObject(app.engine, board->cell[0][2]->gameObject(), error)) << error;
    ASSERT_TRUE(app.settle([&] { return !board->cell[0][2]->isBlank; }));
    EXPECT_EQ(board->cell[0][2]->playerIndex, me.id);

    // The link drops: 9 while it is away, 8 once it is back, and a chat line sent meanwhile arrives once.
    heard.clear();
    client->dropLinkForTests();
    ASSERT_TRUE(app.settle([&] { return mc().ConnectionState == 9; }));
    const messages::ServerMessage line = messages::Chat{"Ravi", "still there?", them.id};
    other.chat(room, messages::write(line));
    ASSERT_TRUE(app.settle([&] { return mc().ConnectionState == 8; }, 20));
    ASSERT_TRUE(app.settle([&] { return std::count(heard.begin(), heard.end(), line) == 1; }));
    app.engine.advance(0.5);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), line), 1) << "exactly once";

    // The opponent leaves: the board ends with the user as the winner.
    other.chat(room, R"({"TAG":"LEAVE_GAME"})");
    ASSERT_TRUE(app.settle([&] { return gm.match().GameOver; }));
    EXPECT_EQ(gm.match().Winner, me.id);
}

} // namespace
} // namespace talvine::testing
