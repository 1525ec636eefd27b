#pragma once
// The results of finished games, settled with the backend's internal API once each (the game id makes a
// repeat safe): sent at once, sent again less and less often while the backend cannot be reached, and
// when the arena stops, sent one last time while it waits.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "arena/BackendLink.h"
#include "arena/Scheduler.h"

namespace talvine::arena {

class Settlements {
public:
    Settlements(Scheduler& scheduler, BackendLink& backend);
    ~Settlements();
    Settlements(const Settlements&) = delete;
    Settlements& operator=(const Settlements&) = delete;

    // The backend's record of a game it settled (protocol/InternalApi.h's GameFinish reply data).
    using Settled = std::function<void(const nlohmann::json& game)>;
    // result: protocol::internal::result; winner: the winning user of a win. A game settles once; settled is
    // called when the backend has taken it (not for what the arena sends while it stops).
    void settle(const std::string& gameId, std::string_view result, std::int64_t winner, Settled settled = {});
    // The arena stops: what is settled from now on waits for flush().
    void stop() { stopping_ = true; }
    // Sends every settlement still waiting, waiting for each answer (a few tries each).
    void flush();
    std::size_t pending() const { return waiting_.size(); }

private:
    struct Waiting {
        std::string result;
        std::int64_t winner = 0;
        int tries = 0;
        TimerId retry = 0;
        Settled settled;
    };
    static nlohmann::json body(const std::string& gameId, const Waiting& w);
    void send(const std::string& gameId);

    Scheduler& scheduler_;
    BackendLink& backend_;
    std::unordered_map<std::string, Waiting> waiting_;
    bool stopping_ = false;
};

} // namespace talvine::arena
