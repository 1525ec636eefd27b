#pragma once
// Races: sender i sends once on a connection of its own, to the port portOf(i), from the address `from`;
// every connection is made before any request leaves, so the requests reach the service together. The
// replies come back in sender order.
#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "common/LoopbackClient.h"

namespace talvine::test {

inline std::vector<server::ClientResponse>
sendAtOnce(int senders, const std::function<unsigned short(int)>& portOf,
           const std::function<server::ClientResponse(server::LoopbackClient&, int)>& send,
           const std::string& from = "127.0.0.1") {
    std::vector<server::ClientResponse> replies(static_cast<std::size_t>(senders));
    std::latch ready(senders);
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(senders));
    for (int i = 0; i < senders; ++i)
        threads.emplace_back([&, i] {
            server::LoopbackClient c("127.0.0.1", portOf(i), from);
            c.request("GET", "/health");
            ready.arrive_and_wait();
            replies[static_cast<std::size_t>(i)] = send(c, i);
        });
    for (auto& t : threads) t.join();
    return replies;
}

} // namespace talvine::test
