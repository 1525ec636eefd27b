#pragma once
// The starts of games with the backend's internal API (the stakes taken). A start whose answer is lost (the
// backend replica died after taking the stakes, a balancer's 502, a time-out) is sent again with the same
// game id, 1 s doubling to 30 s, until the backend answers: the id makes the repeat safe, so the stakes are
// taken once. An answer nobody takes any more (the room closed, or gave up waiting) whose game the backend
// started is finished as abandoned, so no stake stays held.
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "arena/BackendLink.h"
#include "arena/Scheduler.h"
#include "arena/Settlements.h"

namespace talvine::arena {

class GameStarts {
public:
    GameStarts(Scheduler& scheduler, BackendLink& backend, Settlements& settlements);
    ~GameStarts();
    GameStarts(const GameStarts&) = delete;
    GameStarts& operator=(const GameStarts&) = delete;

    // Runs once with the backend's answer (reached); returns whether the game is played. false: nobody
    // waits for it any more, and a game the backend started is settled as abandoned.
    using Answered = std::function<bool(const BackendAnswer& answer)>;
    // body: protocol/InternalApi.h's GameStart, with gameId as its "game_id".
    void start(const std::string& gameId, nlohmann::json body, Answered answered);
    // Whether the backend's answer says it holds the stakes of a running game.
    static bool running(const BackendAnswer& answer);
    // The arena stops: every start still without an answer is settled as abandoned (a finish of a game the
    // backend never started changes nothing).
    void stop();
    std::size_t pending() const { return waiting_.size(); }

private:
    struct Waiting {
        nlohmann::json body;
        Answered answered;
        int tries = 0;
        TimerId retry = 0;
    };
    void send(const std::string& gameId);

    Scheduler& scheduler_;
    BackendLink& backend_;
    Settlements& settlements_;
    std::unordered_map<std::string, Waiting> waiting_;
    bool stopping_ = false;
};

} // namespace talvine::arena
