/*
 * Turns each outgoing call into one line of text, so a test can compare whole sequences of
 * operations. No operation produces a result by itself: after connect() or joinRoom() nothing
 * happens until the test calls the matching report method. Those methods pass a closure and a
 * listener kind to the base class's report(), which delivers it later. Chat is the exception on
 * the outgoing side, as it goes to a list owned by the test.
 */
#pragma once
// The room-service client as the app's tests see it without an arena: every operation is recorded (chat
// texts in `sent`) and a test plays the service's part by reporting results with the methods below.
#include <string>
#include <vector>

#include "platform/rooms/RoomClient.h"

namespace talvine::testing {

class RecordingRoomClient final : public rooms::RoomClient {
public:
    // sent is kept by reference, so the caller's vector must outlive this client; it can still be
    // read after the client has gone.
    RecordingRoomClient(std::weak_ptr<engine::MainQueue> queue, std::vector<std::string>& sent)
        : RoomClient(std::move(queue)), sent_(sent) {}

    void initialize(const std::string& appKey, const std::string& host, int port) override {
        calls.push_back("initialize " + appKey + " " + host + " " + std::to_string(port));
    }
    void setRecoveryAllowance(int seconds) override { calls.push_back("allowance " + std::to_string(seconds)); }
    // The line tells only whether auth data came along; the data itself is kept in auth, which
    // every connect overwrites, with an empty string too.
    void connect(const std::string& userName, const std::string& authData) override {
        calls.push_back("connect " + userName + (authData.empty() ? "" : " with auth"));
        auth = authData;
    }
    void joinLobby() override { calls.push_back("lobby"); }
    // Without properties, a room "den" of "ann" for 2 users is recorded as "create den ann 2 no
    // properties".
    void createRoom(const std::string& name, const std::string& owner, int maxUsers,
                    const std::optional<rooms::Properties>& properties) override {
        calls.push_back("create " + name + " " + owner + " " + std::to_string(maxUsers) + describe(properties));
    }
    void joinRoom(const std::string& roomId) override { calls.push_back("join " + roomId); }
    // describe() begins with a space, so the line reads "join with no properties" when the
    // optional is empty.
    void joinRoomWithProperties(const std::optional<rooms::Properties>& properties) override {
        calls.push_back("join with" + describe(properties));
    }
    void subscribeRoom(const std::string& roomId) override { calls.push_back("subscribe " + roomId); }
    void unsubscribeRoom(const std::string& roomId) override { calls.push_back("unsubscribe " + roomId); }
    void leaveRoom(const std::string& roomId) override { calls.push_back("leave " + roomId); }
    // Not added to calls, so the order of a chat text relative to other operations cannot be read
    // from the records.
    void sendChat(const std::string& text) override { sent_.push_back(text); }
    void recoverConnection() override { calls.push_back("recover"); }
    void disconnect() override { calls.push_back("disconnect"); }

    // The service's side: results reach the listeners at the next frame, as from the real client.
    void reportConnection(std::uint8_t code) {
        // The closures here and below capture by value because they run after the report method
        // has returned, when the caller's arguments may be gone.
        report(rooms::ListenerKind::Connection, [code](rooms::RoomListener& l) { l.onConnection(code); });
    }
    void reportChat(const std::string& sender, const std::string& text) {
        report(rooms::ListenerKind::Notification, [=](rooms::RoomListener& l) { l.onChat(sender, text); });
    }
    void reportJoined(const rooms::RoomOutcome& o) {
        report(rooms::ListenerKind::Room, [o](rooms::RoomListener& l) { l.onRoomJoined(o); });
    }
    // Creation is reported to Zone listeners, whereas joining and subscribing go to Room
    // listeners.
    void reportCreated(const rooms::RoomOutcome& o) {
        report(rooms::ListenerKind::Zone, [o](rooms::RoomListener& l) { l.onRoomCreated(o); });
    }
    void reportSubscribed(const rooms::RoomOutcome& o) {
        report(rooms::ListenerKind::Room, [o](rooms::RoomListener& l) { l.onRoomSubscribed(o); });
    }
    void reportRoomClosed(const std::string& roomId, const std::string& reason) {
        report(rooms::ListenerKind::Notification, [=](rooms::RoomListener& l) { l.onRoomClosed(roomId, reason); });
    }
    // The Room-kind answer with the room's new state; the Notification-kind event that names the
    // sender is reportPropertiesChanged(). A test that needs both has to report both.
    void reportPropertiesUpdated(const rooms::RoomInfo& room) {
        report(rooms::ListenerKind::Room, [=](rooms::RoomListener& l) { l.onRoomPropertiesUpdated(room); });
    }
    void reportPropertiesChanged(const rooms::RoomInfo& room, const std::string& sender,
                                 const rooms::Properties& properties, const rooms::Properties& locked = {}) {
        report(rooms::ListenerKind::Notification,
               [=](rooms::RoomListener& l) { l.onUserChangedRoomProperties(room, sender, properties, locked); });
    }

    std::vector<std::string> calls;
    std::string auth;

private:
    // Keeps "no properties given" apart from "an empty set given": the first yields " no
    // properties", the second an empty string. Pairs follow in the container's own order.
    static std::string describe(const std::optional<rooms::Properties>& p) {
        if (!p) return " no properties";
        std::string out;
        for (const auto& [k, v] : *p) out += " " + k + "=" + std::to_string(v);
        return out;
    }
    std::vector<std::string>& sent_;
};

} // namespace talvine::testing
