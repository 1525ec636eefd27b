// The arena's game operations: the stake taken from every player at the start, the settlement at the end,
// and the sweeper that settles what an arena left unfinished, so no stake stays held.
#include <algorithm>
#include <set>

#include <spdlog/spdlog.h>

#include "backend/ArenaApi.h"
#include "backend/LoginGate.h"
#include "backend/RateLimiter.h"
#include "backend/ServiceSettings.h"
#include "backend/StoreRules.h"
#include "common/ConfigStore.h"
#include "common/Crypto.h"
#include "common/Form.h"
#include "common/ServerClock.h"
#include "protocol/Actions.h"
#include "protocol/InternalApi.h"

namespace talvine::backend {

using arena::finishJson;
using arena::gameJson;
using arena::goodGameId;
using arena::idOf;
using arena::reply;
using nlohmann::json;
namespace status = protocol::status;
namespace result = protocol::internal::result;

// Checks every field before the store is touched, so a malformed request takes no stake. The arena
// may send the same start again, for instance after a lost reply: AlreadyStarted is answered with
// Ok, while the same id with other details is refused as a conflict.
json ArenaApi::gameStart(const json& body) {
    std::int64_t now = parts_.clock.now();
    std::string gameId = body.value("game_id", "");
    std::string roomId = body.value("room_id", "");
    if (!goodGameId(gameId)) return reply(status::NotOk, "game_id must be 1 to 64 letters, digits or -_:.");
    if (roomId.size() > 128 || !server::isValidUtf8(roomId)) return reply(status::NotOk, "room_id is not valid.");
    // contains() has to come first, because reading a missing key of a const json object with []
    // is undefined.
    auto stake = body.contains("stake") ? idOf(body["stake"]) : std::nullopt;
    // Zero is set by hand, so a game without a stake is accepted whatever idOf makes of 0; any
    // other value has to pass idOf.
    if (body.contains("stake") && body["stake"] == 0) stake = 0;
    if (!stake) return reply(status::NotOk, "stake must be a whole number.");
    std::vector<std::int64_t> players;
    if (!body.contains("players") || !body["players"].is_array())
        return reply(status::NotOk, "players must be a list of user ids.");
    for (const auto& p : body["players"]) {
        auto id = idOf(p);
        if (!id) return reply(status::NotOk, "players must be a list of user ids.");
        players.push_back(*id);
    }
    // The set drops repeats, so a size that differs from the list's shows a player named twice:
    // [7, 7, 9] gives 3 against 2 and is refused.
    std::set<std::int64_t> distinct(players.begin(), players.end());
    if (players.size() < 2 || players.size() > 4 || distinct.size() != players.size())
        return reply(status::NotOk, "A game needs two to four different players.");
    // A blocked player is seated at no table (the login tokens went with the block; this holds for a
    // link the arena opened before it).
    if (auto blocked = parts_.store.blockedAmong(players); !blocked.empty())
        return reply(status::NotOk, "A player is blocked.", {{"refused", blocked}});
    // Both are filled in by startGame: g with the game's row, refused with the players that stand
    // in the way, which the arena gets back in the reply.
    GameRow g;
    std::vector<std::int64_t> refused;
    switch (parts_.store.startGame(gameId, roomId, *stake, players, now, &g, &refused)) {
    case GameStart::Started:
        spdlog::info("game {} started, stake {}", gameId, *stake);
        return reply(status::Ok, "Game started.", gameJson(g));
    case GameStart::AlreadyStarted:
        return reply(status::Ok, "Game already started.", gameJson(g));
    case GameStart::Conflict:
        return reply(status::NotOk, "This game id was started with other details.", gameJson(g));
    case GameStart::CannotPay:
        return reply(status::NotOk, "A player cannot pay the stake.", {{"refused", refused}});
    case GameStart::UnknownPlayer:
        return reply(status::NotOk, "A player is not known.", {{"refused", refused}});
    }
    // Reached only for a value that none of the cases above names.
    return reply(status::NotOk, "The game could not be started.");
}

// Settles one game on the arena's word. Repeating the same result is answered with Ok, so a finish
// can be resent; a different result for a finished game is refused and the reply carries the game
// as it stands.
json ArenaApi::gameFinish(const json& body) {
    std::int64_t now = parts_.clock.now();
    std::string gameId = body.value("game_id", "");
    std::string res = body.value("result", "");
    if (!goodGameId(gameId)) return reply(status::NotOk, "game_id must be 1 to 64 letters, digits or -_:.");
    if (res != result::Win && res != result::Draw && res != result::Abandoned)
        return reply(status::NotOk, "result must be win, draw or abandoned.");
    // 0 stands for no winner. A "winner" sent along with a draw or an abandoned game is not read
    // at all.
    std::int64_t winner = 0;
    if (res == result::Win) {
        auto w = body.contains("winner") ? idOf(body["winner"]) : std::nullopt;
        if (!w) return reply(status::NotOk, "winner must be the user id of a player.");
        winner = *w;
    }
    // Commission and tau come from one snapshot, so a configuration change arriving between the
    // two reads cannot settle a game with a mix of old and new values.
    const auto cfg = parts_.config.snapshot();
    const int commission = WalletSettings::from(*cfg.root).commissionPercent;
    const double tau = RatingSettings::from(*cfg.root).tau;
    GameRow g;
    switch (parts_.store.finishGame(gameId, res, winner, commission, tau, now, &g)) {
    case GameFinish::Finished:
        spdlog::info("game {} finished: {}", gameId, g.status);
        return reply(status::Ok, "Game finished.", finishJson(g));
    case GameFinish::AlreadyFinished:
        return reply(status::Ok, "Game already finished.", finishJson(g));
    case GameFinish::Conflict:
        return reply(status::NotOk, "This game already finished differently.", gameJson(g));
    case GameFinish::NotFound:
        return reply(status::NotOk, "Unknown game.");
    case GameFinish::NotAPlayer:
        return reply(status::NotOk, "The winner is not a player of this game.");
    }
    return reply(status::NotOk, "The game could not be finished.");
}

// Settles the running games of one arena node as abandoned, at most kBatch in a call, and tells in
// "more" whether the caller has to ask again.
json ArenaApi::gamesAbandon(const json& body) {
    constexpr int kBatch = 100;
    // "n1:" passes, ":" is too short and "n1" lacks the colon; without the colon it would also
    // match the games of a node called "n12".
    const std::string prefix = body.value("prefix", "");
    // A whole node's games, never a pattern: the prefix is a game id's start up to and with its ':'.
    if (prefix.size() < 2 || prefix.back() != ':' || !goodGameId(prefix))
        return reply(status::NotOk, "prefix must be a node id and ':'.");
    const auto& cfg = *parts_.config.snapshot().root;
    const int commission = WalletSettings::from(cfg).commissionPercent;
    const double tau = RatingSettings::from(cfg).tau;
    // One id beyond the batch is asked for just to learn whether more are left: 101 ids settle 100
    // games and report more, exactly 100 report none.
    const auto ids = parts_.store.runningGamesWithPrefix(prefix, kBatch + 1);
    int abandoned = 0;
    for (std::size_t i = 0; i < ids.size() && i < kBatch; ++i) {
        GameRow g;
        // A game can be finished by someone else after the ids were listed; only a game this call
        // settled itself is logged and counted.
        if (parts_.store.finishGame(ids[i], std::string(result::Abandoned), 0, commission, tau, parts_.clock.now(),
                                    &g) == GameFinish::Finished) {
            spdlog::warn("game {} was on an arena node found dead: settled as abandoned, stakes returned", ids[i]);
            ++abandoned;
        }
    }
    return reply(status::Ok, "Games abandoned.",
                 {{"abandoned", abandoned}, {"more", ids.size() > static_cast<std::size_t>(kBatch)}});
}

// The random suffix tells the replicas apart as lease holders. The repeating task calls sweep(),
// which uses parts_ and sweeperName_, so both have to be initialised before sweeper_; the seconds
// sweep() returns become the pause before the next run.
ArenaApi::ArenaApi(ServiceParts& parts)
    : parts_(parts), sweeperName_("sweeper-" + server::crypto::randomHex(8)),
      sweeper_([this] { return std::optional<server::RepeatingTask::Pause>(std::chrono::seconds(sweep())); }) {}

ArenaApi::~ArenaApi() = default;

// Settles one batch of overdue games and returns how many it settled itself, which sweep() uses to
// decide whether to go on.
int ArenaApi::sweepUnfinishedGames() {
    const auto& cfg = *parts_.config.snapshot().root;
    const std::int64_t limit = ArenaSettings::from(cfg).unfinishedGameSeconds;
    const int commission = WalletSettings::from(cfg).commissionPercent;
    const double tau = RatingSettings::from(cfg).tau;
    int settled = 0;
    // With a limit of 3600 s at time 10000 the store is asked for running games from before 6400,
    // so a younger game is left to the arena.
    for (const auto& gameId : parts_.store.runningGamesBefore(parts_.clock.now() - limit, 100)) {
        GameRow g;
        if (parts_.store.finishGame(gameId, std::string(result::Abandoned), 0, commission, tau, parts_.clock.now(),
                                    &g) == GameFinish::Finished) {
            spdlog::warn("game {} was left unfinished by the arena: settled as abandoned, stakes returned", gameId);
            ++settled;
        }
    }
    return settled;
}

// One run of the sweeper; returns the seconds to wait until the next. Standard exceptions end
// here, so a failed run is logged and the pause is still returned.
std::int64_t ArenaApi::sweep() {
    // Replicas share the work: the one holding the lease sweeps, the others wait for it to run out.
    std::int64_t every = ArenaSettings{}.sweepSeconds; // when even the configuration cannot be read
    try {
        const auto cfg = parts_.config.snapshot();
        every = ArenaSettings::from(*cfg.root).sweepSeconds;
        const std::int64_t now = parts_.clock.now();
        // The lease lasts three pauses: with a pause of 60 s it runs out 180 s from now, and
        // another replica can then take over from a holder that died.
        if (parts_.store.takeLease("sweeper", sweeperName_, now, now + 3 * every)) {
            // A full batch means more games may be waiting, so the 100 here must stay equal to the
            // batch size in sweepUnfinishedGames(). A batch with fewer settled ends the loop and
            // leaves the rest to the next run.
            while (sweepUnfinishedGames() == 100) {
            }
            // Counts of past windows and failures too old to count are of no more use.
            const auto login = LoginGate::Settings::from(*cfg.root);
            // The longer of the two spans decides: with forgetAfter 900 and window 3600, failures
            // are kept for 3600 s, since pruning by the shorter would drop some that still count.
            const std::int64_t forget = std::max(login.forgetAfter, login.window);
            parts_.store.pruneLimits(RateLimiter::windowStart(RateSettings::from(*cfg.root).windowSeconds, now),
                                     now - forget);
            parts_.store.pruneRequestKeys(now - rules::kRequestKeySeconds);
        }
    } catch (const std::exception& e) {
        spdlog::error("the sweep of unfinished games failed: {}", e.what());
    }
    return every;
}

} // namespace talvine::backend
