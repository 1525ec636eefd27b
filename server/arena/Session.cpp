#include "arena/Session.h"

#include "protocol/rooms/RoomFrames.h"

namespace talvine::arena {

namespace {
// The most a frame adds to its body on the wire: the WebSocket header and the numbered opening.
constexpr std::size_t kFrameHead = 10 + protocol::rooms::maxOpening;
} // namespace

void Session::push(std::shared_ptr<const std::string> body) {
    const std::uint64_t seq = nextSeq++;
    if (link) link->send(seq, *body);
    unackedBytes += body->size() + kFrameHead;
    unacked.emplace_back(seq, std::move(body));
}

void Session::acknowledge(std::uint64_t seq) {
    while (!unacked.empty() && unacked.front().first <= seq) {
        unackedBytes -= unacked.front().second->size() + kFrameHead;
        unacked.pop_front();
    }
}

void Session::resendAfter(std::uint64_t seq) {
    // With 5, 6 and 7 kept, resendAfter(5) drops 5 and sends 6 and 7.
    acknowledge(seq);
    if (!link) return;
    for (const auto& [n, body] : unacked) link->send(n, *body);
}

} // namespace talvine::arena
