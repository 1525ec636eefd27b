#pragma once
// On a room host, the sessions the cluster's gateways hold: each gateway's internal link carries the room
// requests of its sessions, and each session is a RelayedLink to the room service here, taken through the
// same admission, limits and login check as a player's own link (the gateway's connect is checked with the
// backend again). While a gateway's link is up its sessions count as heard; when it goes, they wait for a
// recovery as a dropped player's would.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "arena/InternalLink.h"
#include "arena/RelayedLink.h"
#include "arena/RoomService.h"
#include "arena/Scheduler.h"

namespace talvine::arena {

class GatewaySessions {
public:
    using Post = std::function<void(std::function<void()>)>;
    GatewaySessions(RoomService& service, Scheduler& scheduler, Post post);
    ~GatewaySessions();
    GatewaySessions(const GatewaySessions&) = delete;
    GatewaySessions& operator=(const GatewaySessions&) = delete;

    // A gateway's link, accepted and checked by the InternalListener.
    void accepted(std::shared_ptr<InternalLink> link);
    void stop();
    std::size_t count() const;

private:
    struct Gateway {
        std::shared_ptr<InternalLink> link;
        std::unordered_map<std::string, std::shared_ptr<RelayedLink>> sessions;
    };
    void frame(InternalLink* from, std::string_view text);
    void gone(InternalLink* from);
    void refresh();

    RoomService& service_;
    Scheduler& scheduler_;
    Post post_;
    std::unordered_map<InternalLink*, Gateway> gateways_;
    TimerId refresh_ = 0;
    bool stopping_ = false;
};

} // namespace talvine::arena
