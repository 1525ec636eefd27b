/*
 * Carries results from the network side to the listeners on the main thread. report fills the
 * inbox under its mutex and posts one deliver for the batch; deliver takes the batch and calls the
 * listeners of each kind whose owners still live. listeners_ has no lock, so it belongs to the
 * main thread.
 */
#include "platform/rooms/RoomClient.h"

#include "platform/log/Log.h"

namespace talvine::rooms {

RoomClient::RoomClient(std::weak_ptr<engine::MainQueue> mainQueue) : mainQueue_(std::move(mainQueue)) {}

RoomClient::~RoomClient() = default;

void RoomClient::addListener(ListenerKind kind, RoomListener& listener, const engine::Lifetime& owner) {
    std::erase_if(listeners_, [](const Listener& l) { return l.owner.expired(); });
    for (const Listener& l : listeners_)
        if (l.kind == kind && l.target == &listener) return;
    listeners_.push_back({kind, &listener, owner.watch()});
}

void RoomClient::report(ListenerKind kind, std::function<void(RoomListener&)> call) {
    bool first = false;
    {
        std::lock_guard lock(inbox_->mutex);
        first = inbox_->calls.empty();
        inbox_->calls.emplace_back(kind, std::move(call));
    }
    if (!first) return; // a hand-over is already on its way
    auto queue = mainQueue_.lock();
    if (!queue) return;
    // The client may be gone when the queue runs; the weak handle then keeps deliver from being
    // called on it.
    std::weak_ptr<char> alive = alive_;
    queue->post([this, alive] {
        if (alive.lock()) deliver();
    });
}

void RoomClient::deliver() {
    std::vector<std::pair<ListenerKind, std::function<void(RoomListener&)>>> calls;
    {
        std::lock_guard lock(inbox_->mutex);
        // Swapping releases the lock before the callbacks run, so report can queue and post a new
        // batch meanwhile.
        calls.swap(inbox_->calls);
    }
    for (auto& [kind, call] : calls) {
        // A copy: a callback may register listeners.
        const std::vector<Listener> now = listeners_;
        for (const Listener& l : now) {
            if (l.kind != kind || l.owner.expired()) continue;
            try {
                call(*l.target);
            } catch (const std::exception& e) {
                log::error(std::string("a room-service callback failed: ") + e.what());
            }
        }
    }
}

} // namespace talvine::rooms
