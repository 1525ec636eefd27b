#pragma once
// The room-service client on the desktop: the session protocol (platform/rooms/RoomSession.h) over a
// WebSocket (Boost.Beast) on a worker thread of its own. Operations are handed to that thread, where the
// session and its link run; results reach the listeners on the main thread (RoomClient).
#include <functional>
#include <memory>
#include <string>

#include "platform/rooms/RoomClient.h"

namespace talvine::rooms {

class RoomSession;

class WebSocketRoomClient final : public RoomClient {
public:
    explicit WebSocketRoomClient(std::weak_ptr<engine::MainQueue> mainQueue);
    ~WebSocketRoomClient() override;

    void initialize(const std::string& appKey, const std::string& host, int port) override;
    void setRecoveryAllowance(int seconds) override;
    void connect(const std::string& userName, const std::string& authData) override;
    void joinLobby() override;
    void createRoom(const std::string& name, const std::string& owner, int maxUsers,
                    const std::optional<Properties>& properties) override;
    void joinRoom(const std::string& roomId) override;
    void joinRoomWithProperties(const std::optional<Properties>& properties) override;
    void subscribeRoom(const std::string& roomId) override;
    void unsubscribeRoom(const std::string& roomId) override;
    void leaveRoom(const std::string& roomId) override;
    void sendChat(const std::string& text) override;
    void recoverConnection() override;
    void disconnect() override;

    // Tests: drops the link as a lost network would (the client then recovers it).
    void dropLinkForTests();

    struct Worker;

private:
    // Runs `call` on the session, on the worker thread.
    void onWorker(std::function<void(RoomSession&)> call);
    std::shared_ptr<Worker> worker_;
};

} // namespace talvine::rooms
