/*
 * Numbers each outgoing frame and keeps it until acknowledged, so a recovered link can be sent
 * what the client missed.
 */
#include "arena/Session.h"

namespace talvine::arena {

void Session::push(std::shared_ptr<const std::string> body) {
    const std::uint64_t seq = nextSeq++;
    if (link) link->send(seq, *body);
    unacked.emplace_back(seq, std::move(body));
}

void Session::acknowledge(std::uint64_t seq) {
    while (!unacked.empty() && unacked.front().first <= seq) unacked.pop_front();
}

void Session::resendAfter(std::uint64_t seq) {
    // With 5, 6 and 7 kept, resendAfter(5) drops 5 and sends 6 and 7.
    acknowledge(seq);
    if (!link) return;
    for (const auto& [n, body] : unacked) link->send(n, *body);
}

} // namespace talvine::arena
