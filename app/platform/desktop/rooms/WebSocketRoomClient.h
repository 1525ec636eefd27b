#pragma once
// The room-service client over a WebSocket (Boost.Beast) on a worker thread of its own, speaking
// protocol/rooms. A dropped link is recovered within the allowance: the client reports 9, tries again and
// again (and at once on recoverConnection), resumes its session where it was, receives what it missed
// exactly once and in order, sends again what the service had not seen, and reports 8.
#include <memory>
#include <string>

#include "platform/rooms/RoomClient.h"

namespace talvine::rooms {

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
    std::shared_ptr<Worker> worker_;
};

} // namespace talvine::rooms
