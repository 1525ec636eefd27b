#pragma once
// The arena's internal API: JSON objects POSTed to protocol::internal::BasePath + operation, with the
// shared secret as a bearer token; replies carry "status", "message" and "data" like the form API.
//
// Add an operation: its name in protocol/InternalApi.h, a handler (body in, reply out) declared below,
// and a row in ArenaApi::operations() (ArenaApi.cpp). The game operations (stakes and settlement) live
// in ArenaGames.cpp, with the sweeper of games left unfinished; their storage goes through Store.h.
// Every operation must be safe to repeat.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/HttpMessage.h"
#include "backend/ServiceParts.h"
#include "backend/Store.h"
#include "common/RepeatingTask.h"

namespace talvine::backend {

class ArenaApi {
public:
    // Starts the sweeper: a thread that settles games the arena left unfinished (ArenaGames.cpp); of
    // several replicas the one holding the store's "sweeper" lease sweeps.
    explicit ArenaApi(ServiceParts& parts);
    ~ArenaApi();
    ArenaApi(const ArenaApi&) = delete;
    ArenaApi& operator=(const ArenaApi&) = delete;

    // Games still running `arena.unfinished_game_seconds` after their start (an arena that died or lost
    // its link to us) end as abandoned: every stake goes back. Returns how many were settled.
    int sweepUnfinishedGames();

    // Checks the bearer secret and the body, then runs the operation.
    HttpReply handle(const HttpRequest& request, const std::string& operation);
    // One operation on a body already read; the reply object.
    nlohmann::json call(const std::string& operation, const nlohmann::json& body);

private:
    using Operation = nlohmann::json (ArenaApi::*)(const nlohmann::json& body);
    struct Route {
        std::string_view name;
        Operation run;
    };
    static const std::vector<Route>& operations();

    nlohmann::json token(const nlohmann::json& body);
    // ArenaGames.cpp
    nlohmann::json gameStart(const nlohmann::json& body);
    nlohmann::json gameFinish(const nlohmann::json& body);
    nlohmann::json gamesAbandon(const nlohmann::json& body);

    // One round of the sweeper; the seconds until the next.
    std::int64_t sweep();

    ServiceParts& parts_;
    std::string sweeperName_;       // the lease's holder
    server::RepeatingTask sweeper_; // last: stops before what it reads goes
};

// Pieces the operations share.
namespace arena {

nlohmann::json reply(std::string_view status, const std::string& message,
                     const nlohmann::json& data = nlohmann::json::object());
// A user id: a positive JSON number or decimal text.
std::optional<std::int64_t> idOf(const nlohmann::json& v);
// 1 to 64 of A-Z a-z 0-9 - _ : .
bool goodGameId(const std::string& id);
nlohmann::json gameJson(const GameRow& g);
// The record with "ratings": what the settlement did to each player's rating.
nlohmann::json finishJson(const GameRow& g);

} // namespace arena

} // namespace talvine::backend
