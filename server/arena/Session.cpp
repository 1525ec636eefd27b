#include "arena/Session.h"

#include "protocol/rooms/RoomFrames.h"

namespace talvine::arena {

void Session::push(std::string_view body) {
    auto frame = std::make_shared<const std::string>(protocol::rooms::numbered(nextSeq, body));
    unacked.emplace_back(nextSeq++, frame);
    if (link) link->send(std::move(frame));
}

void Session::acknowledge(std::uint64_t seq) {
    while (!unacked.empty() && unacked.front().first <= seq) unacked.pop_front();
}

void Session::resendAfter(std::uint64_t seq) {
    acknowledge(seq);
    if (!link) return;
    for (const auto& [n, frame] : unacked) link->send(frame);
}

} // namespace talvine::arena
