/*
 * Connects the room session to a browser WebSocket and a browser timeout. Client calls, page
 * events and expired timeouts all enter the session through feed, which then sets the timeout for
 * the session's next deadline. In the other direction the session opens, sends and closes through
 * its Link, and its results leave by the report callback. The page knows a link only by number,
 * and a shared table turns that number back into the object.
 */
#include "platform/web/rooms/BrowserRoomClient.h"

#include <chrono>
#include <map>

#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>

#include "platform/rooms/RoomSession.h"
#include "protocol/rooms/RoomProtocol.h"

extern "C" {
void talvine_socket_open(int link, const char* host, int port, int maxBytes);
void talvine_socket_send(int link, const char* text);
void talvine_socket_close(int link);
}

namespace talvine::rooms {

namespace {
// Links by their page-side id; an event for an id no longer here (a closed link) is dropped.
std::map<int, BrowserRoomClient::Link*>& links() {
    static std::map<int, BrowserRoomClient::Link*> l;
    return l;
}
// Ids count up and are not handed out again, so a late event from an old socket cannot reach a
// newer one. Starting at 1 leaves 0 to mean no link.
int nextLink = 1;
} // namespace

// One WebSocket at a time, its frames and events handed to the session, the session's next timer set
// on the browser's clock.
struct BrowserRoomClient::Link : RoomSession::Link {
    // Members are built in declaration order, so the session receives this link before socket and
    // timer are set; its constructor may keep the reference but must not call back through it.
    explicit Link(RoomSession::Report report)
        : session(*this, std::move(report), [] { return RoomSession::Clock::now(); }) {}
    // Both the table and the pending timeout hold this object's raw address, so both must be
    // cleared before it goes.
    ~Link() override {
        close();
        if (timer) emscripten_clear_timeout(timer);
    }

    RoomSession session;
    int socket = 0; // the open link's id in the page, 0 when none
    long timer = 0;

    // Any call may move the session's next deadline, so the timeout is set afresh after each one.
    // Calling the session directly would leave the old timeout standing.
    void feed(const std::function<void(RoomSession&)>& call) {
        call(session);
        arm();
    }
    // Keeps at most one timeout pending, and none when the session has no deadline.
    void arm() {
        if (timer) emscripten_clear_timeout(timer);
        timer = 0;
        const auto next = session.nextTimer();
        if (!next) return;
        // A deadline 250 ms ahead waits 250. One that passed 40 ms ago gives -40, which is raised
        // to 0 and runs on a later turn of the event loop.
        const auto wait = std::chrono::duration<double, std::milli>(*next - RoomSession::Clock::now()).count();
        timer = emscripten_set_timeout(
            [](void* self) {
                auto* link = static_cast<Link*>(self);
                // This timeout is spent, so its id is forgotten before arm could try to clear it.
                link->timer = 0;
                link->feed([](RoomSession& s) { s.runTimers(); });
            },
            std::max(0.0, wait), this);
    }

    void open(const std::string& host, int port) override {
        close();
        socket = nextLink++;
        // Entered in the table before the page is asked to open, so that the first event for the
        // id finds its link.
        links()[socket] = this;
        talvine_socket_open(socket, host.c_str(), port, static_cast<int>(protocol::rooms::MaxFrameBytes * 4));
    }
    void send(std::string frame) override {
        // With no link open the frame is dropped, not queued.
        if (socket) talvine_socket_send(socket, frame.c_str());
    }
    void close() override {
        if (!socket) return;
        talvine_socket_close(socket);
        // Once the id is gone, a close event that arrives later does not reach the session as a
        // lost link.
        links().erase(socket);
        socket = 0;
    }
};

// The callback holds the client's raw address. The link is a member, so it is destroyed before the
// RoomClient base that it reports to.
BrowserRoomClient::BrowserRoomClient(std::weak_ptr<engine::MainQueue> mainQueue)
    : RoomClient(std::move(mainQueue)),
      link_(std::make_shared<Link>(
          [this](ListenerKind kind, std::function<void(RoomListener&)> call) { report(kind, std::move(call)); })) {}

BrowserRoomClient::~BrowserRoomClient() = default;

void BrowserRoomClient::initialize(const std::string& appKey, const std::string& host, int port) {
    // Arguments are captured by reference here and in the methods below, which works because feed
    // runs the call before it returns.
    link_->feed([&](RoomSession& s) { s.initialize(appKey, host, port); });
}
void BrowserRoomClient::setRecoveryAllowance(int seconds) {
    link_->feed([&](RoomSession& s) { s.setRecoveryAllowance(seconds); });
}
void BrowserRoomClient::connect(const std::string& userName, const std::string& authData) {
    link_->feed([&](RoomSession& s) { s.connect(userName, authData); });
}
void BrowserRoomClient::joinLobby() {
    link_->feed([](RoomSession& s) { s.joinLobby(); });
}
void BrowserRoomClient::createRoom(const std::string& name, const std::string& owner, int maxUsers,
                                   const std::optional<Properties>& properties) {
    link_->feed([&](RoomSession& s) { s.createRoom(name, owner, maxUsers, properties); });
}
void BrowserRoomClient::joinRoom(const std::string& roomId) {
    link_->feed([&](RoomSession& s) { s.joinRoom(roomId); });
}
void BrowserRoomClient::joinRoomWithProperties(const std::optional<Properties>& properties) {
    link_->feed([&](RoomSession& s) { s.joinRoomWithProperties(properties); });
}
void BrowserRoomClient::subscribeRoom(const std::string& roomId) {
    link_->feed([&](RoomSession& s) { s.subscribeRoom(roomId); });
}
void BrowserRoomClient::unsubscribeRoom(const std::string& roomId) {
    link_->feed([&](RoomSession& s) { s.unsubscribeRoom(roomId); });
}
void BrowserRoomClient::leaveRoom(const std::string& roomId) {
    link_->feed([&](RoomSession& s) { s.leaveRoom(roomId); });
}
void BrowserRoomClient::sendChat(const std::string& text) {
    link_->feed([&](RoomSession& s) { s.sendChat(text); });
}
void BrowserRoomClient::recoverConnection() {
    link_->feed([](RoomSession& s) { s.recoverConnection(); });
}
void BrowserRoomClient::disconnect() {
    link_->feed([](RoomSession& s) { s.disconnect(); });
}

} // namespace talvine::rooms

// The page's link events (page/talvine-page.js).
extern "C" {
EMSCRIPTEN_KEEPALIVE void talvine_on_link(int socket, int open) {
    using namespace talvine::rooms;
    auto it = links().find(socket);
    if (it == links().end()) return;
    BrowserRoomClient::Link* link = it->second;
    if (!open) {
        // The dead id is cleared before the session hears of the loss. The session may open a new
        // link inside linkLost, and clearing afterwards would wipe the new id.
        links().erase(it);
        link->socket = 0;
        link->feed([](RoomSession& s) { s.linkLost(); });
    } else {
        link->feed([](RoomSession& s) { s.linkOpened(); });
    }
}
EMSCRIPTEN_KEEPALIVE void talvine_on_frame(int socket, const char* text) {
    using namespace talvine::rooms;
    auto it = links().find(socket);
    if (it == links().end() || !text) return;
    std::string frame(text);
    // The session may close its link while handling the frame, which erases this table entry, so
    // the iterator must not be used after this call.
    it->second->feed([&frame](RoomSession& s) { s.frameReceived(frame); });
}
}
