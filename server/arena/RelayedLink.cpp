/*
 * Passes one session's frames and its end to a gateway over a shared internal link, and sends
 * nothing more once ended.
 */
#include "arena/RelayedLink.h"

#include "arena/InternalFrames.h"

namespace talvine::arena {

RelayedLink::RelayedLink(std::weak_ptr<InternalLink> internal, std::string key, std::string address,
                         std::function<void(RelayedLink&)> ended)
    : internal_(std::move(internal)), key_(std::move(key)), address_(std::move(address)), onEnded_(std::move(ended)) {}

void RelayedLink::send(std::uint64_t seq, std::string_view body) {
    if (ended_) return;
    if (auto l = internal_.lock()) l->send(relay::toGateway(key_, seq, body));
}

void RelayedLink::close(std::string_view reason) {
    if (ended_) return;
    // Set before the calls below, so a close made from within them returns at once and onEnded_
    // runs only once.
    ended_ = true;
    if (auto l = internal_.lock()) l->send(relay::endedToGateway(key_, reason));
    if (onEnded_) onEnded_(*this);
}

} // namespace talvine::arena
