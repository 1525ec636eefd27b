#pragma once
// This arena's place in a cluster (docs/scale.md): it joins the directory, beats every 5 s, and, being a
// room host, ends its own games as abandoned and stops taking rooms once it has not managed to beat for 10 s
// (or learns the others gave it up for dead), so a host that is only cut off never plays on after the
// cluster gave it up; it takes rooms again once a beat gets through (joining afresh if its row was gone).
// Every node also looks once a second for nodes dead past the directory's time and has the backend end
// their games as abandoned (games/abandon with "<node id>:"), so their stakes come back within seconds.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "arena/BackendLink.h"
#include "arena/Scheduler.h"
#include "arena/directory/DirectoryLink.h"
#include "arena/directory/RoomDirectory.h"

namespace talvine::arena {

class ClusterNode {
public:
    static constexpr Millis kBeatMs = 5000;
    static constexpr Millis kCutOffMs = 10'000; // no beat through for this long: a host stops playing
    static constexpr Millis kReapMs = 1000;

    struct Hooks {
        std::function<int()> rooms;   // how many rooms the node holds (its load)
        std::function<void()> cutOff; // end every game as abandoned and take no rooms
        std::function<void()> back;   // take rooms again
    };
    // wallClock: the wall time written into the directory (every node's NTP clock; a test's hand-advanced one).
    ClusterNode(directory::RoomDirectory& directory, directory::Role role, std::string address,
                server::Clock& wallClock, Scheduler& scheduler, BackendLink& backend,
                directory::DirectoryLink::Deliver deliver, Hooks hooks);
    ~ClusterNode();
    ClusterNode(const ClusterNode&) = delete;
    ClusterNode& operator=(const ClusterNode&) = delete;

    // Migrates and joins, waiting for it (at start: a node that cannot join does not start); throws. The
    // games of this id's earlier life are ended as abandoned first.
    void joinNow();
    void start();
    // The node stops: its row and rooms leave the directory (best effort).
    void leave();
    bool cutOff() const { return cutOff_; }

private:
    void beat();
    void beaten(bool ok, bool alive, Millis sent);
    void reap();
    void abandonGamesOf(const std::string& node, int tries);

    directory::RoomDirectory& directory_;
    directory::Role role_;
    std::string address_;
    server::Clock& wall_;
    Scheduler& scheduler_;
    BackendLink& backend_;
    Hooks hooks_;
    Millis lastBeat_ = 0; // on the scheduler's clock
    bool cutOff_ = false;
    bool beating_ = false, reaping_ = false;
    TimerId beatTimer_ = 0, reapTimer_ = 0;
    std::map<std::string, TimerId> abandoning_; // dead nodes whose games the backend has still to end: retry
    directory::DirectoryLink link_;             // last: its worker delivers into the members above
};

} // namespace talvine::arena
