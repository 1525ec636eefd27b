#pragma once
// The leaderboards' pages as the store gave them at most a period ago: a flood of LEADERBOARD requests
// costs the store one read per board and period. Bounded: per board protocol::leaderboard::MaxPages pages
// of RowsPerPage rows, each page's rows kept as the JSON text of the reply.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backend/Store.h"

namespace talvine::backend {

class LeaderboardCache {
public:
    struct Pages {
        std::int64_t readAt = 0;
        std::int64_t weekStart = 0;    // the week the week's board counts
        std::vector<std::string> rows; // per page, its rows: [{"place", "user_id", "name", "avatar", "value"}]
    };

    explicit LeaderboardCache(Store& store) : store_(store) {}

    // The board's pages, read again when older than maxAge seconds or of another week than now's. While one
    // caller reads, the others of that board take the pages before it (if of this week) without waiting.
    std::shared_ptr<const Pages> pages(Board board, std::int64_t now, std::int64_t maxAge);

private:
    std::shared_ptr<const Pages> read(Board board, std::int64_t now, std::int64_t weekStart);

    Store& store_;
    std::mutex mutex_; // guards boards_
    std::shared_ptr<const Pages> boards_[2];
    std::mutex reading_[2]; // one read of a board at a time
};

} // namespace talvine::backend
