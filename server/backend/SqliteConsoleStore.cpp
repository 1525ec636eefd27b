// The SQLite store's part for the operator console (ConsoleStore.h).
#include <algorithm>

#include "backend/SqliteStore.h"
#include "backend/StoreRules.h"
#include "backend/Values.h"
#include "common/Sqlite.h"

namespace talvine::backend {

using server::sql::Statement;
using server::sql::Transaction;

// The name check and the insert share one write transaction, so no other writer can take the name
// between them. A taken name gives nullopt and writes nothing.
std::optional<std::int64_t> SqliteStore::addOperator(const std::string& name, const std::string& passwordHash,
                                                     const std::string& sealedTotpSecret, std::int64_t now) {
    auto db = pool_->acquire();
    Transaction t(*db, Transaction::Kind::Write);
    if (db->scalar("SELECT 1 FROM operators WHERE name = ?", name)) return std::nullopt;
    db->prepare("INSERT INTO operators (name, password_hash, totp_secret, created_at) VALUES (?, ?, ?, ?)")
        .bindAll(name, passwordHash, sealedTotpSecret, now)
        .run();
    // SQLite keeps the last row id per connection, so an insert on another pooled connection
    // cannot change what is read here.
    const std::int64_t id = db->lastInsertId();
    t.commit();
    return id;
}

std::vector<OperatorRow> SqliteStore::operators() {
    auto db = pool_->acquire();
    std::vector<OperatorRow> out;
    auto s = db->prepare(std::string("SELECT ") + rules::kOperatorColumns + " FROM operators ORDER BY name");
    while (s.step()) out.push_back(rules::readOperator(s));
    return out;
}

std::optional<OperatorRow> SqliteStore::operatorNamed(const std::string& name) {
    auto db = pool_->acquire();
    auto s = db->prepare(std::string("SELECT ") + rules::kOperatorColumns + " FROM operators WHERE name = ?");
    s.bind(1, name);
    if (!s.step()) return std::nullopt;
    // The row is read out before run() moves the statement on, because column values last only
    // while the statement stands on that row.
    auto row = rules::readOperator(s);
    s.run();
    return row;
}

// The operator's sessions go first and in the same transaction, so no session row is left pointing
// at an operator that is gone. An unknown name returns false before any delete.
bool SqliteStore::removeOperator(const std::string& name) {
    auto db = pool_->acquire();
    Transaction t(*db, Transaction::Kind::Write);
    auto id = db->scalar("SELECT id FROM operators WHERE name = ?", name);
    if (!id) return false;
    db->prepare("DELETE FROM operator_sessions WHERE operator_id = ?").bindAll(*id).run();
    db->prepare("DELETE FROM operators WHERE id = ?").bindAll(*id).run();
    t.commit();
    return true;
}

// Lets an operator use a one-time-password step once. The comparison and the write are one UPDATE,
// so of two logins with the same step only one changes the row. With 100 stored, step 101 is
// taken, and a second 101 or a late 100 gives false, as does an unknown operator id.
bool SqliteStore::takeTotpStep(std::int64_t operatorId, std::int64_t step) {
    auto db = pool_->acquire();
    Transaction t(*db, Transaction::Kind::Write);
    db->prepare("UPDATE operators SET last_totp_step = ? WHERE id = ? AND last_totp_step < ?")
        .bindAll(step, operatorId, step)
        .run();
    // changes() speaks of the latest statement on this connection, so it is read before anything
    // else runs.
    const bool taken = db->changes() > 0;
    t.commit();
    return taken;
}

void SqliteStore::addOperatorSession(const std::string& tokenHash, std::int64_t operatorId, std::int64_t now) {
    auto db = pool_->acquire();
    Transaction t(*db, Transaction::Kind::Write);
    db->prepare("INSERT INTO operator_sessions (hash, operator_id, created_at, last_used_at) VALUES (?, ?, ?, ?)")
        .bindAll(tokenHash, operatorId, now, now)
        .run();
    t.commit();
}

// A session must pass two limits: its age since creation and the idle time since its last use.
// With now 10000, idleSeconds 600 and maxAgeSeconds 3600, it must have been created after 6400 and
// used after 9400. A hit moves last_used_at to now, which restarts the idle limit but not the age
// limit. Both outcomes write, hence the write transaction.
std::optional<OperatorSession> SqliteStore::operatorSession(const std::string& tokenHash, std::int64_t now,
                                                            std::int64_t idleSeconds, std::int64_t maxAgeSeconds) {
    auto db = pool_->acquire();
    Transaction t(*db, Transaction::Kind::Write);
    std::optional<OperatorSession> session;
    {
        auto s = db->prepare("SELECT o.id, o.name, s.created_at FROM operator_sessions s JOIN operators o "
                             "ON o.id = s.operator_id WHERE s.hash = ? AND s.created_at > ? AND s.last_used_at > ?");
        s.bindAll(tokenHash, now - maxAgeSeconds, now - idleSeconds);
        if (s.step()) session = OperatorSession{s.integer(0), s.text(1), s.integer(2)};
        s.run();
    }
    // The delete uses <= where the lookup uses >, so the two are exact opposites and a session
    // that is still live is never swept. An unknown token also leads to the sweep.
    if (session) {
        db->prepare("UPDATE operator_sessions SET last_used_at = ? WHERE hash = ?").bindAll(now, tokenHash).run();
    } else {
        // Expired sessions go as they are met, and with them any other of the same age.
        db->prepare("DELETE FROM operator_sessions WHERE created_at <= ? OR last_used_at <= ?")
            .bindAll(now - maxAgeSeconds, now - idleSeconds)
            .run();
    }
    t.commit();
    return session;
}

// Ending a session that is already gone deletes no row and is not an error.
void SqliteStore::endOperatorSession(const std::string& tokenHash) {
    auto db = pool_->acquire();
    Transaction t(*db, Transaction::Kind::Write);
    db->prepare("DELETE FROM operator_sessions WHERE hash = ?").bindAll(tokenHash).run();
    t.commit();
}

void SqliteStore::addAudit(const AuditEntry& e) {
    auto db = pool_->acquire();
    Transaction t(*db, Transaction::Kind::Write);
    db->prepare("INSERT INTO audit_log (operator_name, created_at, action, target, detail) VALUES (?, ?, ?, ?, ?)")
        .bindAll(e.operatorName, e.at, e.action, e.target, e.detail)
        .run();
    t.commit();
}

// Newest first by id. A limit of 20 with offset 40 skips the 40 latest entries and returns the
// next 20; entries added between two calls push older ones onto later pages.
std::vector<AuditEntry> SqliteStore::auditLog(PageSpan span) {
    auto db = pool_->acquire();
    std::vector<AuditEntry> out;
    auto s = db->prepare("SELECT id, operator_name, created_at, action, target, detail FROM audit_log "
                         "ORDER BY id DESC LIMIT ? OFFSET ?");
    s.bindAll(span.limit, span.offset);
    while (s.step()) out.push_back({s.integer(0), s.text(1), s.integer(2), s.text(3), s.text(4), s.text(5)});
    return out;
}

// Matches the query as a user id, as a whole mobile number or as part of a name. The ESCAPE clause
// makes the backslash the escape character, so the pattern from rules::likeContaining has to use
// the same one.
std::vector<UserRecord> SqliteStore::findPlayers(const std::string& query, int limit) {
    auto db = pool_->acquire();
    std::vector<UserRecord> out;
    auto s = db->prepare(std::string("SELECT ") + rules::kUserColumns +
                         " FROM users u WHERE u.id = ? OR u.mobile = ? OR u.name LIKE ? ESCAPE '\\' "
                         "ORDER BY u.id LIMIT ?");
    // Text that is not a whole number is looked up as id 0, which SQLite does not hand out when it
    // numbers rows itself.
    s.bindAll(wholeNumber(query).value_or(0), query, rules::likeContaining(query), limit);
    while (s.step()) out.push_back(rules::readUser(s));
    return out;
}

std::vector<LedgerRow> SqliteStore::ledgerOf(std::int64_t userId, PageSpan span) {
    auto db = pool_->acquire();
    std::vector<LedgerRow> out;
    auto s = db->prepare("SELECT id, account, delta, kind, ref, created_at FROM ledger WHERE user_id = ? "
                         "ORDER BY id DESC LIMIT ? OFFSET ?");
    s.bindAll(userId, span.limit, span.offset);
    while (s.step()) out.push_back({s.integer(0), s.text(1), s.integer(2), s.text(3), s.text(4), s.integer(5)});
    return out;
}

// The id is bound twice because a player may be the one reported or the one reporting; both kinds
// come back in one list, newest first.
std::vector<ReportRow> SqliteStore::reportsInvolving(std::int64_t userId, int limit) {
    auto db = pool_->acquire();
    std::vector<ReportRow> out;
    auto s = db->prepare(std::string("SELECT ") + rules::kReportColumns +
                         " FROM reports WHERE reported_id = ? OR reporter_id = ? ORDER BY id DESC LIMIT ?");
    s.bindAll(userId, userId, limit);
    while (s.step()) out.push_back(rules::readReport(s));
    return out;
}

// Returns true only when the player's state changed: false for an unknown user, for blocking
// someone already blocked and for unblocking someone who is not.
bool SqliteStore::setBlock(std::int64_t userId, const std::optional<PlayerBlock>& block) {
    auto db = pool_->acquire();
    Transaction t(*db, Transaction::Kind::Write);
    if (!db->scalar("SELECT 1 FROM users WHERE id = ?", userId)) return false;
    if (block) {
        db->prepare("INSERT INTO player_blocks (user_id, reason, operator_name, created_at) VALUES (?, ?, ?, ?) "
                    "ON CONFLICT (user_id) DO NOTHING")
            .bindAll(userId, block->reason, block->operatorName, block->at)
            .run();
        // On a conflict DO NOTHING leaves the count at 0, so the first block's reason and operator
        // stay as they were.
        if (db->changes() == 0) return false;
        // Revoked together with the block, so the player is signed out at once. Lifting the block
        // does not bring the tokens back; the player has to log in again.
        db->prepare("UPDATE tokens SET revoked = 1 WHERE user_id = ?").bindAll(userId).run();
    } else {
        db->prepare("DELETE FROM player_blocks WHERE user_id = ?").bindAll(userId).run();
        if (db->changes() == 0) return false;
    }
    t.commit();
    return true;
}

std::optional<PlayerBlock> SqliteStore::blockOf(std::int64_t userId) {
    auto db = pool_->acquire();
    auto s = db->prepare("SELECT reason, operator_name, created_at FROM player_blocks WHERE user_id = ?");
    s.bind(1, userId);
    if (!s.step()) return std::nullopt;
    PlayerBlock b{s.text(0), s.text(1), s.integer(2)};
    s.run();
    return b;
}

// Keeps the order of the input, and an id given twice comes back twice if it is blocked.
std::vector<std::int64_t> SqliteStore::blockedAmong(const std::vector<std::int64_t>& userIds) {
    auto db = pool_->acquire();
    std::vector<std::int64_t> out;
    for (auto id : userIds)
        if (db->scalar("SELECT 1 FROM player_blocks WHERE user_id = ?", id)) out.push_back(id);
    return out;
}

std::vector<Withdrawal> SqliteStore::withdrawalsPage(std::optional<WithdrawalStatus> status, PageSpan span) {
    auto db = pool_->acquire();
    std::vector<Withdrawal> out;
    auto s = db->prepare(std::string("SELECT ") + rules::kWithdrawalColumns +
                         " FROM withdrawals WHERE ? < 0 OR status = ? ORDER BY id LIMIT ? OFFSET ?");
    // -1 means every status: it makes the query's first test true for all rows. A real status
    // fails that test and is matched by the second, which relies on stored statuses not being
    // negative.
    const int wanted = status ? rules::stored(*status) : -1;
    s.bindAll(wanted, wanted, span.limit, span.offset);
    while (s.step()) out.push_back(rules::readWithdrawal(s));
    return out;
}

// An empty status lists reports of every status, oldest first; the same value is bound to both
// tests of the WHERE clause.
std::vector<ReportRow> SqliteStore::reportsPage(const std::string& status, PageSpan span) {
    auto db = pool_->acquire();
    std::vector<ReportRow> out;
    auto s = db->prepare(std::string("SELECT ") + rules::kReportColumns +
                         " FROM reports WHERE ? = '' OR status = ? ORDER BY id LIMIT ? OFFSET ?");
    s.bindAll(status, status, span.limit, span.offset);
    while (s.step()) out.push_back(rules::readReport(s));
    return out;
}

// The read transaction gives the games and their players one snapshot, so a game that ends
// meanwhile cannot appear half changed. The id breaks ties between equal start times and keeps the
// pages in a fixed order.
std::vector<GameRow> SqliteStore::runningGames(PageSpan span) {
    auto db = pool_->acquire();
    Transaction t(*db, Transaction::Kind::Read);
    std::vector<GameRow> out;
    {
        auto s = db->prepare("SELECT id, room_id, stake, started_at FROM games WHERE status = 'running' "
                             "ORDER BY started_at, id LIMIT ? OFFSET ?");
        s.bindAll(span.limit, span.offset);
        while (s.step()) {
            GameRow g;
            g.gameId = s.text(0);
            g.roomId = s.text(1);
            g.stake = s.integer(2);
            g.status = "running";
            // A running game has no finish time, so its date is the start.
            g.date = s.integer(3);
            out.push_back(std::move(g));
        }
    }
    // The players are read only after the first statement has gone out of scope, with one query
    // per game on the page.
    for (auto& g : out) {
        auto s = db->prepare(
            "SELECT user_id, name, from_deposit, from_coin FROM game_players WHERE game_id = ? ORDER BY seat");
        s.bind(1, g.gameId);
        while (s.step()) g.players.push_back({s.integer(0), s.text(1), s.integer(2), s.integer(3)});
    }
    t.commit();
    return out;
}

void SqliteStore::addConfigChange(const ConfigChange& c) {
    auto db = pool_->acquire();
    Transaction t(*db, Transaction::Kind::Write);
    db->prepare("INSERT INTO config_changes (key, before_value, after_value, changed_by, created_at) "
                "VALUES (?, ?, ?, ?, ?)")
        .bindAll(c.key, c.before, c.after, c.by, c.at)
        .run();
    t.commit();
}

// Newest first by id, paged in the same way as the audit log.
std::vector<ConfigChange> SqliteStore::configChanges(PageSpan span) {
    auto db = pool_->acquire();
    std::vector<ConfigChange> out;
    auto s = db->prepare("SELECT id, key, before_value, after_value, changed_by, created_at FROM config_changes "
                         "ORDER BY id DESC LIMIT ? OFFSET ?");
    s.bindAll(span.limit, span.offset);
    while (s.step()) out.push_back({s.integer(0), s.text(1), s.text(2), s.text(3), s.text(4), s.integer(5)});
    return out;
}

} // namespace talvine::backend
