/*
 * Keeps one set of rendered pages per board and hands it out while it is young enough and of the
 * current week. One mutex guards the kept pointers for a moment at a time; a second one per board
 * is held through the store read, so that read never blocks callers who can use the kept copy.
 */
#include "backend/LeaderboardCache.h"

#include <nlohmann/json.hpp>

#include "backend/GameRatings.h"
#include "protocol/Actions.h"

namespace talvine::backend {

namespace leaderboard = protocol::leaderboard;

std::shared_ptr<const LeaderboardCache::Pages> LeaderboardCache::pages(Board board, std::int64_t now,
                                                                       std::int64_t maxAge) {
    const auto i = static_cast<std::size_t>(board == Board::Week);
    const std::int64_t week = rules::weekStart(now);
    auto current = [&] {
        std::lock_guard lock(mutex_);
        return boards_[i];
    };
    // With readAt 100 and maxAge 30 a copy serves from 100 to 129. A clock set back before readAt
    // makes it stale too, or it could stay for long.
    auto fresh = [&](const std::shared_ptr<const Pages>& p) {
        return p && p->weekStart == week && now < p->readAt + maxAge && now >= p->readAt;
    };
    auto have = current();
    if (fresh(have)) return have;
    std::unique_lock reading(reading_[i], std::try_to_lock);
    if (!reading.owns_lock()) {
        if (have && have->weekStart == week) return have; // another caller is reading: older by one period at most
        // Nothing usable to hand out, so wait, then look again: the caller before may just have
        // filled it.
        reading.lock();
        have = current();
        if (fresh(have)) return have;
    }
    std::shared_ptr<const Pages> next;
    try {
        next = read(board, now, week);
    } catch (const std::exception&) {
        if (have && have->weekStart == week) return have; // the store is busy: what it gave last stays good
        throw;
    }
    std::lock_guard lock(mutex_);
    boards_[i] = next;
    return next;
}

std::shared_ptr<const LeaderboardCache::Pages> LeaderboardCache::read(Board board, std::int64_t now,
                                                                      std::int64_t weekStart) {
    auto p = std::make_shared<Pages>();
    p->readAt = now;
    p->weekStart = weekStart;
    const auto rows = store_.leaderboard(board, weekStart, leaderboard::RowsPerPage * leaderboard::MaxPages);
    for (std::size_t at = 0; at < rows.size(); at += leaderboard::RowsPerPage) {
        nlohmann::json page = nlohmann::json::array();
        // Places run on across pages: with 50 rows a page, the second would open at k = 50, place
        // 51.
        for (std::size_t k = at; k < rows.size() && k < at + leaderboard::RowsPerPage; ++k)
            page.push_back({{"place", k + 1},
                            {"user_id", rows[k].userId},
                            {"name", rows[k].name},
                            {"avatar", rows[k].image},
                            {"value", rows[k].value}});
        // One bad name must not take the whole board down.
        p->rows.push_back(page.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    return p;
}

} // namespace talvine::backend
