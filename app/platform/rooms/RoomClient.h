#pragma once
// The room-service client: one object per run, in the services (it survives every scene change). Its
// operations may be called from the main thread at any time, also from inside one of its callbacks; their
// results come later through the listeners, on the main thread: the client queues what its network side
// produces and hands the queue over once a frame (the engine drains the main-thread queue).
//
// Listeners follow the ownership rule: a listener is registered with the lifetime of its owner and is not
// called once that has ended. Registering the same listener again for a kind changes nothing, so each
// callback reaches it once.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Lifetime.h"
#include "platform/engine/MainQueue.h"
#include "platform/rooms/RoomListener.h"

namespace talvine::rooms {

class RoomClient {
public:
    explicit RoomClient(std::weak_ptr<engine::MainQueue> mainQueue);
    virtual ~RoomClient();
    RoomClient(const RoomClient&) = delete;
    RoomClient& operator=(const RoomClient&) = delete;

    // Configures the client; a second call on an initialized client changes nothing.
    virtual void initialize(const std::string& appKey, const std::string& host, int port) = 0;
    // After a dropped link the client recovers the same session for this long, reporting 9 meanwhile.
    virtual void setRecoveryAllowance(int seconds) = 0;
    virtual void connect(const std::string& userName, const std::string& authData) = 0;
    virtual void joinLobby() = 0;
    virtual void createRoom(const std::string& name, const std::string& owner, int maxUsers,
                            const std::optional<Properties>& properties) = 0;
    virtual void joinRoom(const std::string& roomId) = 0;
    // Joins a room whose properties equal every given entry and that has a free place.
    virtual void joinRoomWithProperties(const std::optional<Properties>& properties) = 0;
    virtual void subscribeRoom(const std::string& roomId) = 0;
    virtual void unsubscribeRoom(const std::string& roomId) = 0;
    virtual void leaveRoom(const std::string& roomId) = 0;
    // To the room joined last; a text over 1000 UTF-16 units, or a send while not connected, is refused
    // (reported only through onChatSent).
    virtual void sendChat(const std::string& text) = 0;
    virtual void recoverConnection() = 0;
    virtual void disconnect() = 0;

    void addListener(ListenerKind kind, RoomListener& listener, const engine::Lifetime& owner);
    template <engine::LifetimeOwner Owner> void addListener(ListenerKind kind, Owner& owner) {
        addListener(kind, owner, owner.lifetime());
    }
    std::size_t listenerCount() const { return listeners_.size(); }

protected:
    // Any thread: queues a call for the listeners of kind, made on the main thread at the next frame.
    void report(ListenerKind kind, std::function<void(RoomListener&)> call);

private:
    struct Listener {
        ListenerKind kind;
        RoomListener* target;
        std::weak_ptr<const void> owner;
    };
    struct Inbox {
        std::mutex mutex;
        std::vector<std::pair<ListenerKind, std::function<void(RoomListener&)>>> calls;
    };
    void deliver(); // main thread

    std::weak_ptr<engine::MainQueue> mainQueue_;
    std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
    std::shared_ptr<char> alive_ = std::make_shared<char>();
    std::vector<Listener> listeners_;
};

} // namespace talvine::rooms
