#pragma once
// On a room host, the link of one session a gateway holds: frames for it go back over the gateway's internal
// link, named by the gateway's session id; closing it tells the gateway the host has ended its side.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "arena/InternalLink.h"
#include "arena/Link.h"

namespace talvine::arena {

class RelayedLink : public Link {
public:
    // address: what the limits count it under (one per session: the gateway has applied the per-address
    // limits to the players' own addresses). ended runs once, when the host closes it.
    RelayedLink(std::weak_ptr<InternalLink> internal, std::string key, std::string address,
                std::function<void(RelayedLink&)> ended);

    void send(std::uint64_t seq, std::string_view body) override;
    void close(std::string_view reason) override;
    void abort() override { close(""); }
    const std::string& address() const override { return address_; }
    std::size_t waiting() const override { return 0; } // the internal link bounds its own outbox
    bool silent() const override { return false; }
    const std::string& key() const { return key_; }
    // The gateway's link is gone: nothing more goes out.
    void cut() { ended_ = true; }

private:
    std::weak_ptr<InternalLink> internal_;
    std::string key_, address_;
    std::function<void(RelayedLink&)> onEnded_;
    bool ended_ = false;
};

} // namespace talvine::arena
