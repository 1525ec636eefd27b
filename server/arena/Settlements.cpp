/*
 * Keeps an entry in waiting_ for each game from settle() until the backend is reached, refused or
 * not, or flush() empties the map. settle() stores and sends, an unreached call arms a timer, and
 * the timer sends again. The callbacks carry the game id and look the entry up anew, so one that
 * runs after the entry is gone does nothing.
 */
#include "arena/Settlements.h"

#include <spdlog/spdlog.h>

#include "protocol/InternalApi.h"

namespace talvine::arena {

namespace internal = protocol::internal;

namespace {
constexpr int kLastTries = 3;
} // namespace

Settlements::Settlements(Scheduler& scheduler, BackendLink& backend) : scheduler_(scheduler), backend_(backend) {}

Settlements::~Settlements() {
    // The timers capture this, so none may stay armed past the object.
    for (auto& [id, w] : waiting_) scheduler_.cancel(w.retry);
}

nlohmann::json Settlements::body(const std::string& gameId, const Waiting& w) {
    nlohmann::json out = {{"game_id", gameId}, {"result", w.result}};
    if (w.result == internal::result::Win) out["winner"] = w.winner;
    return out;
}

void Settlements::settle(const std::string& gameId, std::string_view result, std::int64_t winner, Settled settled) {
    if (gameId.empty() || waiting_.count(gameId)) return;
    waiting_[gameId] = Waiting{std::string(result), winner, 0, 0, std::move(settled)};
    if (!stopping_) send(gameId);
}

void Settlements::send(const std::string& gameId) {
    auto it = waiting_.find(gameId);
    if (it == waiting_.end()) return;
    backend_.call(internal::op::GameFinish, body(gameId, it->second), [this, gameId](BackendAnswer a) {
        auto w = waiting_.find(gameId);
        if (w == waiting_.end()) return;
        if (a.reached) {
            // The callback is moved out and the entry erased before it runs, so it may itself call
            // settle() without disturbing an iterator still in use.
            Settled settled = std::move(w->second.settled);
            waiting_.erase(w);
            if (a.status != "OK")
                spdlog::error("game {} was not settled: the backend refused it", gameId);
            else if (settled)
                settled(a.data);
            return;
        }
        // Not reached: the game id makes a repeat safe, so try again, less and less often.
        w->second.retry = scheduler_.after(retryDelay(w->second.tries++), [this, gameId] {
            if (auto r = waiting_.find(gameId); r != waiting_.end()) r->second.retry = 0;
            send(gameId);
        });
    });
}

void Settlements::flush() {
    stopping_ = true;
    for (auto& [gameId, w] : waiting_) {
        scheduler_.cancel(w.retry);
        const nlohmann::json b = body(gameId, w);
        // A refusal ends the tries as well as an OK does: only an unreached backend is worth
        // asking again.
        for (int attempt = 0; attempt < kLastTries; ++attempt)
            if (backend_.callNow(internal::op::GameFinish, b).reached) break;
    }
    waiting_.clear();
}

} // namespace talvine::arena
