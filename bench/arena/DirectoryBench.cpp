// The cluster's directory on PostgreSQL (bench/arena/directory.sh starts one and sets TALVINE_DIRECTORY_URL):
// the statements a room operation costs. "claim" is matchmaking's claim of a seat at a stake (and the seat
// given back, so the rooms never fill), "take" a join by id (the same), "beat" a host's heartbeat, each from
// 1 to 8 threads, as that many gateways' workers would send them at once; 200 rooms at 20 stakes. "keep" is a
// gateway's frames of one turn kept for its sessions in one statement (docs/scale.md).
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "arena/directory/RoomDirectory.h"
#include "arena/directory/SessionStore.h"

namespace {

using talvine::arena::directory::Role;
using talvine::arena::directory::RoomDirectory;
using talvine::arena::directory::SessionStore;
using talvine::arena::directory::StoredFrame;

constexpr talvine::server::Millis kNow = 1'700'000'000'000;
constexpr int kRooms = 200, kStakes = 20;

std::string url() {
    const char* u = std::getenv("TALVINE_DIRECTORY_URL");
    if (!u || !*u) throw std::runtime_error("set TALVINE_DIRECTORY_URL (bench/arena/directory.sh does)");
    return u;
}

// The directory the benchmarks share: two hosts holding the rooms; each thread's node has its own connection.
RoomDirectory& setUp() {
    static std::once_flag once;
    static std::unique_ptr<RoomDirectory> host;
    std::call_once(once, [] {
        host = std::make_unique<RoomDirectory>(url(), "bench-h1");
        host->migrate();
        host->join(Role::Host, "127.0.0.1:1", kNow);
        for (int i = 0; i < kRooms; ++i) host->addRoom("R" + std::to_string(i), 1, i % kStakes, 2, kNow + i);
    });
    return *host;
}

std::unique_ptr<RoomDirectory> gateway(const benchmark::State& state) {
    return std::make_unique<RoomDirectory>(url(), "bench-g" + std::to_string(state.thread_index()), 1);
}

void claim(benchmark::State& state) {
    setUp();
    auto gate = gateway(state);
    int i = state.thread_index();
    for (auto _ : state) {
        auto seat = gate->claimSeat(i++ % kStakes, kNow);
        if (!seat)
            state.SkipWithError("no seat");
        else
            gate->giveSeat(seat->roomId);
    }
    state.SetItemsProcessed(state.iterations());
}

void take(benchmark::State& state) {
    setUp();
    auto gate = gateway(state);
    int i = state.thread_index();
    for (auto _ : state) {
        const std::string room = "R" + std::to_string(i++ % kRooms);
        if (gate->takeSeat(room)) gate->giveSeat(room);
    }
    state.SetItemsProcessed(state.iterations());
}

void beat(benchmark::State& state) {
    setUp();
    RoomDirectory node(url(), "bench-b" + std::to_string(state.thread_index()), 1);
    node.join(Role::Host, "127.0.0.1:1", kNow);
    talvine::server::Millis at = kNow;
    for (auto _ : state) node.beat(++at, 0);
    state.SetItemsProcessed(state.iterations());
}

// A gateway's frames of one turn of its event loop kept in one statement (a chat line of ~120 bytes to each
// of range(0) sessions of its 200), before they leave for the clients.
void keep(benchmark::State& state) {
    setUp();
    const auto batch = static_cast<std::size_t>(state.range(0));
    const std::string gateway = "bench-k" + std::to_string(state.thread_index());
    SessionStore store(url(), gateway, 1);
    for (int i = 0; i < 200; ++i) store.open(gateway + "-" + std::to_string(i), i + 1, "{}", kNow);
    const std::string body = R"("ev":"chat","room":"ACDEFG","text":"{\"TAG\":\"CHAT\",\"player\":\"Asha\",)"
                             R"(\"player_id\":\"42\",\"message\":\"well played\"}"})";
    std::uint64_t seq = 0;
    std::vector<StoredFrame> frames(batch);
    for (auto _ : state) {
        ++seq;
        for (std::size_t i = 0; i < batch; ++i) frames[i] = {gateway + "-" + std::to_string(i % 200), seq, body};
        store.keep(frames);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * batch));
}

BENCHMARK(claim)->ThreadRange(1, 8)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(take)->ThreadRange(1, 8)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(beat)->ThreadRange(1, 8)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(keep)->Arg(1)->Arg(20)->Arg(200)->Threads(1)->Threads(4)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
