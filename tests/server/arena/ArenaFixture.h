#pragma once
// The arena in-process on a hand-advanced clock, next to a real backend process, with funded players that
// connect over real WebSockets.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ArenaClient.h"
#include "BackendProcess.h"
#include "Eventually.h"
#include "arena/Arena.h"
#include "arena/RoomCodes.h"
#include "arena/RoomService.h"
#include "common/ServerClock.h"
#include "protocol/messages/MessageTags.h"
#include "protocol/messages/PlayerMessage.h"
#include "protocol/messages/ServerMessage.h"

namespace talvine::test {

namespace messages = protocol::messages;
namespace tags = protocol::messages::tags;

// The game server's message of type M in a text, or nothing.
template <class M> std::optional<M> read(const std::string& text) {
    auto message = messages::readServerMessage(text);
    if (!message || !std::holds_alternative<M>(*message)) return std::nullopt;
    return std::get<M>(*message);
}

struct Player {
    BackendProcess::Account account;
    std::unique_ptr<ArenaClient> client;
    std::string id() const { return std::to_string(account.id); }
    ArenaClient* operator->() { return client.get(); }
};

class ArenaFixture : public ::testing::Test {
public:
    // Settings for most tests: the clock only moves when a test moves it, so the limits that count
    // time are far away unless a test is about them.
    static arena::Settings relaxed() {
        arena::Settings s;
        s.idleSeconds = 100000;
        s.handshakeSeconds = 100000;
        s.messagesPerSecond = 1000;
        s.messageBurst = 100000;
        return s;
    }

    void SetUp() override { startArena(relaxed()); }

    // backendPort: where the arena calls the backend (0: the backend itself; a relay in front of it).
    void startArena(const arena::Settings& settings, const std::string& metricsListen = {},
                    unsigned short backendPort = 0) {
        hall.reset();
        manualClock =
            clockStart ? std::make_shared<server::ManualClock>(clockStart) : std::make_shared<server::ManualClock>();
        arena::ArenaOptions o;
        o.backendUrl = "http://127.0.0.1:" + std::to_string(backendPort ? backendPort : backend.port());
        o.internalSecret = kInternalSecret;
        o.settings = settings;
        o.metricsListen = metricsListen;
        o.cluster = cluster;
        hall = std::make_unique<arena::Arena>(o, manualClock);
        hall->start();
    }

    // A registered, logged-in player with coins on deposit, connected to the arena (or to another one's port).
    Player player(std::int64_t coins = 100, const std::string& name = "Player", unsigned short port = 0) {
        Player p;
        p.account = backend.registerUser("", "pw secret", name);
        if (coins > 0) backend.deposit(p.account, coins);
        p.client = std::make_unique<ArenaClient>(port ? port : hall->port());
        auto f = p->connect(p.id(), p.account.token);
        EXPECT_EQ(f.code, 0) << f.error;
        return p;
    }

    static std::string gameRequest(const std::string& name) {
        return messages::write(messages::GameRequest{name, "Avatar (2)"});
    }

    // A room a made, joined, subscribed and asked the game in, and b joined (by its properties, or by its
    // id for a private table) and subscribed without asking yet; returns the room id.
    std::string joinedNotAsked(Player& a, Player& b, int fee = 50, int type = 1) {
        auto created = a->create(fee, type);
        EXPECT_EQ(created.code, 0) << created.error;
        std::string room = created.room ? created.room->id : "";
        EXPECT_EQ(a->roomOp(rooms::op::Join, room).code, 0);
        EXPECT_EQ(a->roomOp(rooms::op::Subscribe, room).code, 0);
        a->chat(room, gameRequest("Asha"));
        auto joined = type == 1 ? b->joinByProperties(fee, type) : b->roomOp(rooms::op::Join, room);
        EXPECT_EQ(joined.code, 0) << joined.error;
        EXPECT_EQ(joined.room ? joined.room->id : "", room);
        EXPECT_EQ(b->roomOp(rooms::op::Subscribe, room).code, 0);
        return room;
    }

    // Two players in one stake room, both subscribed and announced; returns the room id. Both have seen
    // "START_DEAL"; the first "TURN" is one clock step away.
    std::string seat(Player& a, Player& b, int fee = 50, int type = 1) {
        std::string room = joinedNotAsked(a, b, fee, type);
        b->chat(room, gameRequest("Ravi"));
        EXPECT_NE(a->waitTag(tags::StartDeal), "");
        EXPECT_NE(b->waitTag(tags::StartDeal), "");
        return room;
    }

    // Plays column for whoever's turn it is and checks both sides hear "MOVE_DONE" for it.
    static void play(Player& mover, Player& other, const std::string& room, int column) {
        mover->chat(room, ArenaFixture::move(column));
        for (Player* p : {&mover, &other}) {
            auto done = read<messages::MoveDone>((*p)->waitTag(tags::MoveDone));
            ASSERT_TRUE(done) << "no MOVE_DONE";
            EXPECT_EQ(done->column, column);
            EXPECT_EQ(done->player, mover.account.id);
        }
    }

    // The first "TURN" after the deal: who moves (a or b).
    Player& firstTurn(Player& a, Player& b) {
        hall->advance(2000);
        auto turn = read<messages::Turn>(a->waitTag(tags::Turn));
        EXPECT_TRUE(turn.has_value());
        EXPECT_NE(b->waitTag(tags::Turn), "");
        return turn && turn->player == a.account.id ? a : b;
    }

    // Waits until the arena sees the user's link as up or down (the arena notices a closed socket on its
    // own thread).
    bool linkIs(const Player& p, bool up) {
        return eventually([&] {
            bool now = false;
            hall->inside([&] { now = hall->service().linkUp(p.account.id); });
            return now == up;
        });
    }
    // Waits until the backend has the player's game history (the arena settles from a worker thread).
    bool waitForHistory(const Player& p, std::size_t games = 1) {
        return eventually([&] { return history(p).size() >= games; });
    }

    static std::string move(int column) { return messages::write(messages::Move{column}); }

    nlohmann::json balance(const Player& p) { return backend.userInfo(p.account); }
    nlohmann::json history(const Player& p) {
        return backend.action("GAME_HISTORY", {{"user_id", p.id()}}, p.account.token)["data"];
    }

    BackendProcess backend;
    std::shared_ptr<server::ManualClock> manualClock;
    arena::ClusterOptions cluster;      // the next startArena's: a cluster node's, or none
    std::int64_t clockStart = 0;        // the next startArena's clock starts there (seconds); 0: the default
    std::unique_ptr<arena::Arena> hall; // the arena under test
};

} // namespace talvine::test
