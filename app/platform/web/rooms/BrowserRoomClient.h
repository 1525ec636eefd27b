#pragma once
// The room-service client in the page: the session protocol (platform/rooms/RoomSession.h) over the
// browser's WebSocket (page/talvine-page.js), with the session's timers on the browser's. Everything runs
// on the page's one thread; results reach the listeners at the next frame (RoomClient).
#include <memory>
#include <string>

#include "platform/rooms/RoomClient.h"

namespace talvine::rooms {

class BrowserRoomClient final : public RoomClient {
public:
    explicit BrowserRoomClient(std::weak_ptr<engine::MainQueue> mainQueue);
    ~BrowserRoomClient() override;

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

    struct Link;

private:
    std::shared_ptr<Link> link_;
};

} // namespace talvine::rooms
