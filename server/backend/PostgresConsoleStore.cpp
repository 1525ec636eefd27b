// The PostgreSQL store's part for the operator console (ConsoleStore.h). The console's few requests
// need no retries: each runs once in its own transaction, and a broken link is the store unavailable.
#include "backend/PostgresStore.h"
#include "backend/StoreRules.h"
#include "backend/Values.h"
#include "common/Postgres.h"

namespace talvine::backend {

namespace pg = server::pg;

namespace {

// Runs work in one transaction on a connection of the pool; work returning leaves it committed, work
// throwing leaves nothing.
pg::Pool::Lease consoleLease(pg::Pool& pool) {
    try {
        return pool.acquire();
    } catch (const pg::Unreachable& e) {
        throw StoreUnavailable(e.what());
    }
}

// Hands out work's result only after COMMIT has gone through, so a caller does not act on changes
// that were not kept. The result is held in a variable, which is why work with nothing to say
// returns 0. The lease is taken outside the try block and so is still there for the rollback in
// the handlers.
template <typename F> auto inTransaction(pg::Pool& pool, F&& work) {
    auto lease = consoleLease(pool);
    pg::Connection& c = *lease;
    try {
        c.run("BEGIN");
        auto result = work(c);
        c.run("COMMIT");
        return result;
    } catch (const pg::Error& e) {
        // Over a broken link no rollback can be sent; the server ends the transaction with the
        // session. If the link broke during COMMIT, the caller cannot know whether the changes
        // stayed, and nothing here runs the work again.
        if (e.broken()) {
            pool.dropIdle();
            throw StoreUnavailable(std::string("the database link broke: ") + e.what());
        }
        c.rollbackQuietly();
        throw;
    } catch (...) {
        c.rollbackQuietly();
        throw;
    }
}

} // namespace

// A taken name inserts nothing and returns no id, so the caller gets nullopt and the existing
// operator keeps the old password hash and secret.
std::optional<std::int64_t> PostgresStore::addOperator(const std::string& name, const std::string& passwordHash,
                                                       const std::string& sealedTotpSecret, std::int64_t now) {
    return inTransaction(*pool_, [&](pg::Connection& c) {
        return c
            .exec("INSERT INTO operators (name, password_hash, totp_secret, created_at) VALUES ($1, $2, $3, $4) "
                  "ON CONFLICT (name) DO NOTHING RETURNING id",
                  {name, passwordHash, sealedTotpSecret, now})
            .scalar();
    });
}

std::vector<OperatorRow> PostgresStore::operators() {
    return inTransaction(*pool_, [&](pg::Connection& c) {
        // The column list and readOperator belong together: the reader gets just the row, so a
        // change to one needs the other changed too.
        auto r = c.exec(std::string("SELECT ") + rules::kOperatorColumns + " FROM operators ORDER BY name");
        std::vector<OperatorRow> out;
        out.reserve(static_cast<std::size_t>(r.rows()));
        for (int i = 0; i < r.rows(); ++i) out.push_back(rules::readOperator(r.row(i)));
        return out;
    });
}

std::optional<OperatorRow> PostgresStore::operatorNamed(const std::string& name) {
    return inTransaction(*pool_, [&](pg::Connection& c) -> std::optional<OperatorRow> {
        auto r = c.exec(std::string("SELECT ") + rules::kOperatorColumns + " FROM operators WHERE name = $1", {name});
        if (r.rows() == 0) return std::nullopt;
        return rules::readOperator(r.row(0));
    });
}

bool PostgresStore::removeOperator(const std::string& name) {
    return inTransaction(*pool_, [&](pg::Connection& c) {
        // Its sessions go with it (ON DELETE CASCADE).
        return c.exec("DELETE FROM operators WHERE name = $1 RETURNING id", {name}).rows() > 0;
    });
}

// Makes a step usable once: the test and the write are one UPDATE, so of two sign-ins with the
// same step the second waits for the row, tests it again and matches nothing. With 100 stored,
// step 101 returns true, a second 101 and a late 100 return false. An unknown operator gives false
// as well.
bool PostgresStore::takeTotpStep(std::int64_t operatorId, std::int64_t step) {
    return inTransaction(*pool_, [&](pg::Connection& c) {
        return c.exec("UPDATE operators SET last_totp_step = $2 WHERE id = $1 AND last_totp_step < $2 RETURNING id",
                      {operatorId, step})
                   .rows() > 0;
    });
}

// The session is stored under the token's hash; the creation and last use times start out equal,
// both from $3.
void PostgresStore::addOperatorSession(const std::string& tokenHash, std::int64_t operatorId, std::int64_t now) {
    inTransaction(*pool_, [&](pg::Connection& c) {
        c.exec("INSERT INTO operator_sessions (hash, operator_id, created_at, last_used_at) VALUES ($1, $2, $3, $3)",
               {tokenHash, operatorId, now});
        return 0;
    });
}

// Checks both ages, moves the last use and reads the operator in one UPDATE. With now 10000, an
// idle limit of 600 and an age limit of 3600, a session needs a last use after 9400 and a start
// after 6400. created_at is left as it is, so steady use does not stretch the age limit.
std::optional<OperatorSession> PostgresStore::operatorSession(const std::string& tokenHash, std::int64_t now,
                                                              std::int64_t idleSeconds, std::int64_t maxAgeSeconds) {
    return inTransaction(*pool_, [&](pg::Connection& c) -> std::optional<OperatorSession> {
        auto r = c.exec("UPDATE operator_sessions s SET last_used_at = $2 FROM operators o "
                        "WHERE s.hash = $1 AND o.id = s.operator_id AND s.created_at > $3 AND s.last_used_at > $4 "
                        "RETURNING o.id, o.name, s.created_at",
                        {tokenHash, now, now - maxAgeSeconds, now - idleSeconds});
        if (r.rows() > 0) return OperatorSession{r.row(0).integer(0), r.row(0).text(1), r.row(0).integer(2)};
        // A failed lookup is the moment to clear out expired sessions, everyone's and not just
        // this one. The bounds are the exact opposites of those above, <= against >, so a session
        // that would still be accepted is not deleted.
        c.exec("DELETE FROM operator_sessions WHERE created_at <= $1 OR last_used_at <= $2",
               {now - maxAgeSeconds, now - idleSeconds});
        return std::nullopt;
    });
}

void PostgresStore::endOperatorSession(const std::string& tokenHash) {
    inTransaction(*pool_, [&](pg::Connection& c) {
        c.exec("DELETE FROM operator_sessions WHERE hash = $1", {tokenHash});
        return 0;
    });
}

// The operator's name is written as text and the entry's id is left to the database; auditLog()
// sorts by that id.
void PostgresStore::addAudit(const AuditEntry& e) {
    inTransaction(*pool_, [&](pg::Connection& c) {
        c.exec("INSERT INTO audit_log (operator_name, created_at, action, target, detail) VALUES ($1, $2, $3, $4, $5)",
               {e.operatorName, e.at, e.action, e.target, e.detail});
        return 0;
    });
}

// Newest first by id, so entries of the same second keep a fixed order. Pages are cut by offset,
// so entries added between two calls push older ones towards the next page.
std::vector<AuditEntry> PostgresStore::auditLog(PageSpan span) {
    return inTransaction(*pool_, [&](pg::Connection& c) {
        auto r = c.exec("SELECT id, operator_name, created_at, action, target, detail FROM audit_log "
                        "ORDER BY id DESC LIMIT $1 OFFSET $2",
                        {span.limit, span.offset});
        std::vector<AuditEntry> out;
        out.reserve(static_cast<std::size_t>(r.rows()));
        for (int i = 0; i < r.rows(); ++i) {
            auto row = r.row(i);
            out.push_back({row.integer(0), row.text(1), row.integer(2), row.text(3), row.text(4), row.text(5)});
        }
        return out;
    });
}

// Finds a player by id, by the exact mobile number or by part of the name. A query that is no
// whole number looks for id 0, which matches nobody while ids start at 1. likeContaining must
// escape with the backslash that the ESCAPE clause names, or a % typed by the operator would match
// everything.
std::vector<UserRecord> PostgresStore::findPlayers(const std::string& query, int limit) {
    return inTransaction(*pool_, [&](pg::Connection& c) {
        auto r = c.exec(std::string("SELECT ") + rules::kUserColumns +
                            " FROM users u WHERE u.id = $1 OR u.mobile = $2 OR u.name LIKE $3 ESCAPE '\\' "
                            "ORDER BY u.id LIMIT $4",
                        {wholeNumber(query).value_or(0), query, rules::likeContaining(query), limit});
        std::vector<UserRecord> out;
        out.reserve(static_cast<std::size_t>(r.rows()));
        for (int i = 0; i < r.rows(); ++i) out.push_back(rules::readUser(r.row(i)));
        return out;
    });
}

std::vector<LedgerRow> PostgresStore::ledgerOf(std::int64_t userId, PageSpan span) {
    return inTransaction(*pool_, [&](pg::Connection& c) {
        auto r = c.exec("SELECT id, account, delta, kind, ref, created_at FROM ledger WHERE user_id = $1 "
                        "ORDER BY id DESC LIMIT $2 OFFSET $3",
                        {userId, span.limit, span.offset});
        std::vector<LedgerRow> out;
        out.reserve(static_cast<std::size_t>(r.rows()));
        for (int i = 0; i < r.rows(); ++i) {
            auto row = r.row(i);
            out.push_back({row.integer(0), row.text(1), row.integer(2), row.text(3), row.text(4), row.integer(5)});
        }
        return out;
    });
}

// Finds reports on both sides: those against the player and those the player sent.
std::vector<ReportRow> PostgresStore::reportsInvolving(std::int64_t userId, int limit) {
    return inTransaction(*pool_, [&](pg::Connection& c) {
        auto r = c.exec(std::string("SELECT ") + rules::kReportColumns +
                            " FROM reports WHERE reported_id = $1 OR reporter_id = $1 ORDER BY id DESC LIMIT $2",
                        {userId, limit});
        std::vector<ReportRow> out;
        out.reserve(static_cast<std::size_t>(r.rows()));
        for (int i = 0; i < r.rows(); ++i) out.push_back(rules::readReport(r.row(i)));
        return out;
    });
}

// Without a block it removes the stored one; with one it adds it. False means that nothing
// changed: no such player, a block to remove that is not there, or a player blocked already, whose
// first reason and operator are kept.
bool PostgresStore::setBlock(std::int64_t userId, const std::optional<PlayerBlock>& block) {
    return inTransaction(*pool_, [&](pg::Connection& c) {
        // Locks the same row as issueToken() in PostgresStore.cpp. Without it a sign-in at the
        // same moment could add a token after the UPDATE below has passed, and the blocked player
        // would keep it.
        if (c.exec("SELECT 1 FROM users WHERE id = $1 FOR UPDATE", {userId}).rows() == 0) return false;
        if (!block)
            return c.exec("DELETE FROM player_blocks WHERE user_id = $1 RETURNING user_id", {userId}).rows() > 0;
        if (c.exec("INSERT INTO player_blocks (user_id, reason, operator_name, created_at) VALUES ($1, $2, $3, $4) "
                   "ON CONFLICT (user_id) DO NOTHING RETURNING user_id",
                   {userId, block->reason, block->operatorName, block->at})
                .rows() == 0)
            return false;
        // Signs the player out everywhere, in the transaction that stores the block. Removing the
        // block later does not bring these tokens back.
        c.exec("UPDATE tokens SET revoked = TRUE WHERE user_id = $1", {userId});
        return true;
    });
}

std::optional<PlayerBlock> PostgresStore::blockOf(std::int64_t userId) {
    return inTransaction(*pool_, [&](pg::Connection& c) -> std::optional<PlayerBlock> {
        auto r = c.exec("SELECT reason, operator_name, created_at FROM player_blocks WHERE user_id = $1", {userId});
        if (r.rows() == 0) return std::nullopt;
        return PlayerBlock{r.row(0).text(0), r.row(0).text(1), r.row(0).integer(2)};
    });
}

// Writes the ids as a PostgreSQL array literal, 5 and 9 as {5,9}; no ids give {}, which matches no
// row. The answer is sorted by id and does not follow the order of the input.
std::vector<std::int64_t> PostgresStore::blockedAmong(const std::vector<std::int64_t>& userIds) {
    std::string list = "{";
    for (std::size_t i = 0; i < userIds.size(); ++i) list += (i ? "," : "") + std::to_string(userIds[i]);
    list += "}";
    return inTransaction(*pool_, [&](pg::Connection& c) {
        auto r = c.exec("SELECT user_id FROM player_blocks WHERE user_id = ANY($1::bigint[]) ORDER BY user_id", {list});
        std::vector<std::int64_t> out;
        out.reserve(static_cast<std::size_t>(r.rows()));
        for (int i = 0; i < r.rows(); ++i) out.push_back(r.row(i).integer(0));
        return out;
    });
}

std::vector<Withdrawal> PostgresStore::withdrawalsPage(std::optional<WithdrawalStatus> status, PageSpan span) {
    return inTransaction(*pool_, [&](pg::Connection& c) {
        // -1 stands for no filter and works as long as rules::stored gives no negative number. The
        // casts give $1 one type in both places.
        auto r = c.exec(std::string("SELECT ") + rules::kWithdrawalColumns +
                            " FROM withdrawals WHERE $1::int < 0 OR status = $1::int ORDER BY id LIMIT $2 OFFSET $3",
                        {status ? rules::stored(*status) : -1, span.limit, span.offset});
        std::vector<Withdrawal> out;
        out.reserve(static_cast<std::size_t>(r.rows()));
        for (int i = 0; i < r.rows(); ++i) out.push_back(rules::readWithdrawal(r.row(i)));
        return out;
    });
}

std::vector<ReportRow> PostgresStore::reportsPage(const std::string& status, PageSpan span) {
    return inTransaction(*pool_, [&](pg::Connection& c) {
        auto r = c.exec(std::string("SELECT ") + rules::kReportColumns +
                            " FROM reports WHERE $1 = '' OR status = $1 ORDER BY id LIMIT $2 OFFSET $3",
                        {status, span.limit, span.offset});
        std::vector<ReportRow> out;
        out.reserve(static_cast<std::size_t>(r.rows()));
        for (int i = 0; i < r.rows(); ++i) out.push_back(rules::readReport(r.row(i)));
        return out;
    });
}

// Reads the players with one more query for each game, on the same connection, so span.limit also
// bounds the number of queries. Fields about the end of the game are not filled in.
std::vector<GameRow> PostgresStore::runningGames(PageSpan span) {
    return inTransaction(*pool_, [&](pg::Connection& c) {
        auto r = c.exec("SELECT id, room_id, stake, started_at FROM games WHERE status = 'running' "
                        "ORDER BY started_at, id LIMIT $1 OFFSET $2",
                        {span.limit, span.offset});
        std::vector<GameRow> out;
        out.reserve(static_cast<std::size_t>(r.rows()));
        for (int i = 0; i < r.rows(); ++i) {
            GameRow g;
            g.gameId = r.row(i).text(0);
            g.roomId = r.row(i).text(1);
            g.stake = r.row(i).integer(2);
            g.status = "running";
            g.date = r.row(i).integer(3);
            auto p = c.exec("SELECT user_id, name, from_deposit, from_coin FROM game_players WHERE game_id = $1 "
                            "ORDER BY seat",
                            {g.gameId});
            for (int j = 0; j < p.rows(); ++j)
                g.players.push_back({p.row(j).integer(0), p.row(j).text(1), p.row(j).integer(2), p.row(j).integer(3)});
            out.push_back(std::move(g));
        }
        return out;
    });
}

void PostgresStore::addConfigChange(const ConfigChange& ch) {
    inTransaction(*pool_, [&](pg::Connection& c) {
        c.exec("INSERT INTO config_changes (key, before_value, after_value, changed_by, created_at) "
               "VALUES ($1, $2, $3, $4, $5)",
               {ch.key, ch.before, ch.after, ch.by, ch.at});
        return 0;
    });
}

std::vector<ConfigChange> PostgresStore::configChanges(PageSpan span) {
    return inTransaction(*pool_, [&](pg::Connection& c) {
        auto r = c.exec("SELECT id, key, before_value, after_value, changed_by, created_at FROM config_changes "
                        "ORDER BY id DESC LIMIT $1 OFFSET $2",
                        {span.limit, span.offset});
        std::vector<ConfigChange> out;
        out.reserve(static_cast<std::size_t>(r.rows()));
        for (int i = 0; i < r.rows(); ++i) {
            auto row = r.row(i);
            out.push_back({row.integer(0), row.text(1), row.text(2), row.text(3), row.text(4), row.integer(5)});
        }
        return out;
    });
}

} // namespace talvine::backend
