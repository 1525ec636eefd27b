#include "arena/GameStarts.h"

#include <spdlog/spdlog.h>

#include "protocol/InternalApi.h"

namespace talvine::arena {

namespace internal = protocol::internal;

GameStarts::GameStarts(Scheduler& scheduler, BackendLink& backend, Settlements& settlements)
    : scheduler_(scheduler), backend_(backend), settlements_(settlements) {}

GameStarts::~GameStarts() {
    for (auto& [id, w] : waiting_) scheduler_.cancel(w.retry);
}

bool GameStarts::running(const BackendAnswer& answer) {
    // A repeat of a start the backend has since finished (its sweeper, or a finish sent meanwhile) is
    // answered "OK" with the finished record: that game is not to be played.
    return answer.reached && answer.status == "OK" && answer.data.is_object() &&
           answer.data.value("status", "") == "running";
}

void GameStarts::start(const std::string& gameId, nlohmann::json body, Answered answered) {
    if (gameId.empty() || waiting_.count(gameId)) return;
    waiting_[gameId] = Waiting{std::move(body), std::move(answered), 0, 0};
    send(gameId);
}

void GameStarts::send(const std::string& gameId) {
    auto it = waiting_.find(gameId);
    if (it == waiting_.end() || stopping_) return;
    backend_.call(internal::op::GameStart, it->second.body, [this, gameId](BackendAnswer a) {
        auto w = waiting_.find(gameId);
        if (w == waiting_.end() || stopping_) return;
        if (a.reached) {
            Answered answered = std::move(w->second.answered);
            waiting_.erase(w);
            if (!answered(a) && running(a)) {
                spdlog::info("game {} started after its room stopped waiting: settled as abandoned", gameId);
                settlements_.settle(gameId, internal::result::Abandoned, 0);
            }
            return;
        }
        // Not reached: the backend may have taken the stakes and lost the answer; the same id is safe.
        const int tries = w->second.tries++;
        if (tries == 0) spdlog::warn("game {}: the backend did not answer its start; sending it again", gameId);
        w->second.retry = scheduler_.after(retryDelay(tries), [this, gameId] {
            if (auto r = waiting_.find(gameId); r != waiting_.end()) r->second.retry = 0;
            send(gameId);
        });
    });
}

void GameStarts::stop() {
    stopping_ = true;
    for (auto& [gameId, w] : waiting_) {
        scheduler_.cancel(w.retry);
        settlements_.settle(gameId, internal::result::Abandoned, 0);
    }
    waiting_.clear();
}

} // namespace talvine::arena
