#pragma once
// The arena wired up: one thread runs the listener, every connection, the room service, the game tables
// and the timers; the backend is called from worker threads. Tests run it in-process on a hand-advanced
// clock; main.cpp runs it on the steady clock.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "arena/Settings.h"
#include "common/ServerClock.h"

namespace talvine::arena {

class RoomService;

// A node of a cluster (docs/scale.md); without a directory the arena is alone.
struct ClusterOptions {
    std::string directoryUrl; // postgresql://...; empty: no cluster
    std::string nodeId;       // this node's, unique in the cluster
    bool gateway = false;     // a gateway (its players' rooms are on the hosts); else a room host
    // A room host's listener for the gateways' internal links (port 0 picks one): its address in the directory.
    std::string internalHost = "127.0.0.1";
    unsigned short internalPort = 0;
};

struct ArenaOptions {
    std::string host = "127.0.0.1";
    unsigned short port = 0; // 0 picks a free one
    std::string backendUrl;
    std::string internalSecret;
    Settings settings;
    std::string metricsListen; // HOST:PORT of the metrics page (port 0 picks one); empty: none
    ClusterOptions cluster;
};

class Arena {
public:
    // Binds at once, and joins the cluster's directory when it has one (throws std::runtime_error when it
    // cannot); clock null: the steady clock (and the wall clock for the directory), else that clock for both.
    Arena(ArenaOptions options, std::shared_ptr<server::Clock> clock = nullptr);
    ~Arena();
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    unsigned short port() const;
    // Where the metrics page listens ("HOST:PORT"); empty without one.
    std::string metricsAddress() const;
    // Runs the arena's thread until stop(); run() in the caller's thread, start() in a thread of its own.
    // handleSignals: SIGINT and SIGTERM stop it; onReady runs once they would (the program's readiness).
    void run(bool handleSignals = false, const std::function<void()>& onReady = {});
    void start();
    // Settles games in progress as abandoned, closes every link and ends run(). Any thread.
    void stop();

    // Hand-advanced clock (tests): moves it by ms on the arena's thread, running the timers due on the way;
    // returns once done.
    void advance(server::Millis ms);
    // Runs fn on the arena's thread and waits for it (tests read the service's state this way).
    void inside(const std::function<void()>& fn);

    // The room service (only inside()).
    RoomService& service();

    struct Parts;

private:
    std::unique_ptr<Parts> parts_;
    std::thread thread_;
};

} // namespace talvine::arena
