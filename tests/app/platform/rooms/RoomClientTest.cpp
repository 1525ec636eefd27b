// The room-service client on its own, against the real arena and backend: results come on the main
// thread at the next frame, each once per listener, and sends it cannot make are refused with a code.
#include <thread>

#include <gtest/gtest.h>

#include "BackendProcess.h"
#include "Eventually.h"
#include "arena/Arena.h"
#include "platform/desktop/rooms/WebSocketRoomClient.h"
#include "platform/engine/Engine.h"

namespace talvine::testing {
namespace {

// Records every callback in order of arrival, so tests can check the codes, their order and how
// often each came. The vectors have no lock, which relies on the callbacks running on the thread
// that calls frame.
struct Listener : rooms::RoomListener {
    engine::Lifetime life;
    const engine::Lifetime& lifetime() const { return life; }
    std::vector<int> connections, chatsSent;
    std::vector<std::string> chats;
    std::vector<std::thread::id> threads;
    void onConnection(std::uint8_t r) override {
        connections.push_back(r);
        threads.push_back(std::this_thread::get_id());
    }
    void onChatSent(std::uint8_t r) override { chatsSent.push_back(r); }
    void onChat(const std::string&, const std::string& text) override { chats.push_back(text); }
};

struct RoomClient : ::testing::Test {
    engine::Engine engine;
    Listener listener;
    std::unique_ptr<rooms::WebSocketRoomClient> client =
        std::make_unique<rooms::WebSocketRoomClient>(engine.mainQueue());

    void SetUp() override {
        for (auto kind :
             {rooms::ListenerKind::Connection, rooms::ListenerKind::Chat, rooms::ListenerKind::Notification})
            for (int twice = 0; twice < 2; ++twice) client->addListener(kind, listener);
    }
    // Frames until pred holds (the client's results cross threads, so real time passes).
    bool until(const std::function<bool()>& pred) {
        return test::eventually(pred, std::chrono::seconds(10), [&] { engine.frame(0); });
    }
};

TEST_F(RoomClient, WithoutAServiceItReportsFailuresAndRefusesSends) {
    client->connect("42", "token");
    ASSERT_TRUE(until([&] { return !listener.connections.empty(); }));
    EXPECT_EQ(listener.connections, std::vector<int>{6}) << "not initialized: a failure inside the client";
    client->initialize("key", "127.0.0.1", 1); // nothing listens there
    client->initialize("key", "127.0.0.1", 2); // a second call changes nothing
    client->connect("42", "token");
    ASSERT_TRUE(until([&] { return listener.connections.size() == 2; }));
    // Port 1 has no service, so this attempt gets a different code from the uninitialized one
    // above.
    EXPECT_EQ(listener.connections[1], 5);
    client->sendChat("hello");
    ASSERT_TRUE(until([&] { return !listener.chatsSent.empty(); }));
    EXPECT_EQ(listener.chatsSent, std::vector<int>{5}) << "not connected";
    EXPECT_EQ(listener.threads.front(), std::this_thread::get_id()) << "handed to the main thread";
}

TEST_F(RoomClient, ConnectedItDeliversEachResultOnceAndRefusesLongChats) {
    // The backend starts first because the arena's options need its port, and the arena must be
    // started before the client is given its port.
    test::BackendProcess backend;
    arena::ArenaOptions o;
    o.backendUrl = "http://127.0.0.1:" + std::to_string(backend.port());
    o.internalSecret = test::kInternalSecret;
    arena::Arena hall(o);
    hall.start();
    auto account = backend.registerUser("", "pw secret", "Asha");
    client->initialize("talvine-local", "127.0.0.1", hall.port());
    // The token is genuine but belongs to account.id, not account.id + 1, so the login is refused.
    // The next connect on the same client succeeds, so a refusal does not leave it stuck.
    client->connect(std::to_string(account.id + 1), account.token);
    ASSERT_TRUE(until([&] { return !listener.connections.empty(); }));
    EXPECT_EQ(listener.connections, std::vector<int>{4}) << "another user's login";
    client->connect(std::to_string(account.id), account.token);
    ASSERT_TRUE(until([&] { return listener.connections.size() == 2; }));
    EXPECT_EQ(listener.connections, (std::vector<int>{4, 0})) << "each result once, though registered twice";
    // Each x is one UTF-16 unit, so 1001 is just over the limit. The 500 one passes the length
    // check and gets as far as being refused for having no room, and the answers come in sending
    // order.
    client->sendChat(std::string(1001, 'x'));
    client->sendChat(std::string(500, 'x'));
    ASSERT_TRUE(until([&] { return listener.chatsSent.size() == 2; }));
    EXPECT_EQ(listener.chatsSent[0], 4) << "longer than 1000 UTF-16 units";
    EXPECT_EQ(listener.chatsSent[1], 2) << "no room joined yet";
    hall.stop();
}

} // namespace
} // namespace talvine::testing
