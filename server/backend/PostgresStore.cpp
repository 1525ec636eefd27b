/*
 * Keeps the game's accounts, tokens, codes, money, games, ratings, reports, limits and shared
 * settings in PostgreSQL. A method hands its work to transact(), which borrows a connection, runs
 * the work, commits and repeats it after certain failures, so work may run more than once. No
 * balance is written here directly: addEntry() adds ledger rows, in the same transaction as the
 * order, withdrawal, reward or game they belong to. Changes that depend on a balance or a status
 * lock that row first. The constructor brings the schema up to date before the store can be used.
 */
#include "backend/PostgresStore.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "backend/GameRatings.h"
#include "backend/Schema.h"
#include "backend/StoreRules.h"
#include "common/Crypto.h"
#include "common/Postgres.h"
#include "protocol/Actions.h"

namespace talvine::backend {

namespace pg = server::pg;

namespace {

using pg::Connection;
using pg::Params;

// Held by the replica that migrates, so replicas starting together migrate once.
constexpr const char* kMigrationLock = "SELECT pg_advisory_lock(7420151)";
constexpr const char* kMigrationUnlock = "SELECT pg_advisory_unlock(7420151)";

// rest may begin with more columns. They come after the user's, and userByToken() reads them at
// positions 8 and 9, so a column added to or taken from kUserColumns moves them and those numbers
// must follow.
std::string withUserColumns(const std::string& rest) {
    return std::string("SELECT ") + rules::kUserColumns + rest;
}

// With forUpdate the row stays locked until the transaction ends. That helps only inside one:
// where transact() is told to go without BEGIN, the lock is gone with the statement.
std::optional<UserRecord> loadUser(Connection& c, std::int64_t id, bool forUpdate = false) {
    auto r = c.exec(
        withUserColumns(forUpdate ? " FROM users u WHERE u.id = $1 FOR UPDATE" : " FROM users u WHERE u.id = $1"),
        {id});
    if (r.rows() == 0) return std::nullopt;
    return rules::readUser(r.row(0));
}

// A positive delta gives, a negative one takes, and zero leaves no row: a stake paid wholly from
// the deposit has nothing to take from the coins. ref names the cause, such as game: with the
// game's id. The balance is not checked here, so a caller that takes coins must have locked the
// user and looked at the balance first.
void addEntry(Connection& c, std::int64_t userId, const char* account, std::int64_t delta, const char* kind,
              const std::string& ref, std::int64_t now) {
    if (delta == 0) return;
    c.exec("INSERT INTO ledger (user_id, account, delta, kind, ref, created_at) VALUES ($1, $2, $3, $4, $5, $6)",
           {userId, account, delta, kind, ref, now});
}

// NULL instead of an empty text lets many accounts go without a number or a Google subject, as a
// unique column takes NULL more than once. For the password hash it marks an account without a
// password, which passwordOf() and resetPassword() look for.
std::optional<std::string> orNull(const std::string& s) {
    if (s.empty()) return std::nullopt;
    return s;
}

// The new user's id, or nullopt when the number or the Google subject is taken already (by a
// registration that committed first).
std::optional<std::int64_t> insertUser(Connection& c, const NewUser& u, std::int64_t now) {
    // A referral code that belongs to nobody is passed over: the user is still made, with no
    // parent.
    std::optional<std::string> parent;
    if (!u.parentRCode.empty())
        if (auto p = c.exec("SELECT id FROM users WHERE r_code = $1", {u.parentRCode}).scalar())
            parent = std::to_string(*p);
    // ON CONFLICT without a column catches a clash on the number, the Google subject or the
    // referral code alike and does not say which. The two queries after it find out; if neither is
    // taken, the next round draws a new code. After 20 rounds it gives up with an exception, which
    // undoes the caller's transaction.
    for (int attempt = 0; attempt < 20; ++attempt) {
        auto r = c.exec("INSERT INTO users (name, mobile, email, google_sub, password_hash, image, r_code, parent_id, "
                        "device, game_version, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11) "
                        "ON CONFLICT DO NOTHING RETURNING id",
                        {u.name, orNull(u.mobile), u.email, orNull(u.googleSub), orNull(u.passwordHash), u.image,
                         rules::newReferralCode(), parent, u.device, u.gameVersion, now});
        if (auto id = r.scalar()) return id;
        if (!u.mobile.empty() && c.exec("SELECT 1 FROM users WHERE mobile = $1", {u.mobile}).rows() > 0)
            return std::nullopt;
        if (!u.googleSub.empty() && c.exec("SELECT 1 FROM users WHERE google_sub = $1", {u.googleSub}).rows() > 0)
            return std::nullopt;
        // Otherwise the referral code was taken: draw another.
    }
    throw std::runtime_error("no free referral code");
}

void insertToken(Connection& c, std::int64_t userId, const std::string& tokenHash, const std::string& device,
                 std::int64_t now) {
    c.exec("INSERT INTO tokens (hash, user_id, device, created_at, last_used_at) VALUES ($1, $2, $3, $4, $4)",
           {tokenHash, userId, device, now});
}

// A new password hash for the user, every token of the user revoked with it (a trigger moves the
// generation the token caches check on).
void setPassword(Connection& c, std::int64_t userId, const std::string& passwordHash) {
    // Both statements need the caller's transaction: a failure between them would otherwise leave
    // the old tokens working beside the new password.
    c.exec("UPDATE users SET password_hash = $1 WHERE id = $2", {passwordHash, userId});
    c.exec("UPDATE tokens SET revoked = TRUE WHERE user_id = $1", {userId});
}

// Reads the code (of that purpose, when one is given) into row, locked, and checks it, counting a wrong
// try or deleting the code as the rules say; Unknown when there is no such code.
OtpVerify checkStoredOtp(Connection& c, const std::string& recordId, const std::string& codeHash, std::int64_t now,
                         int maxAttempts, std::string_view purpose, OtpRow& row) {
    // The lock makes parallel tries at one code take turns, so each sees the attempts counted
    // before it. used is cast because it is read back with integer().
    auto r = c.exec("SELECT id, mobile, type, data, code_hash, attempts, used::int, expires_at FROM otps "
                    "WHERE id = $1 FOR UPDATE",
                    {recordId});
    if (r.rows() == 0) return OtpVerify::Unknown;
    auto x = r.row(0);
    row = {x.text(0),         x.text(1),   x.text(2), x.text(3), x.text(4), static_cast<int>(x.integer(5)),
           x.integer(6) != 0, x.integer(7)};
    if (!purpose.empty() && row.type != purpose) return OtpVerify::Unknown;
    // The count or the deletion stays only if the transaction commits. Callers therefore return a
    // refusal as a normal result; an exception or rollback() would give the wrong try back.
    auto check = rules::checkOtp(row, codeHash, now, maxAttempts);
    if (check.change == rules::OtpRowChange::CountTry)
        c.exec("UPDATE otps SET attempts = attempts + 1 WHERE id = $1", {recordId});
    else if (check.change != rules::OtpRowChange::Keep)
        c.exec("DELETE FROM otps WHERE id = $1", {recordId});
    return check.answer;
}

// Counts the sends of the past hour: at now 10000 those after 6400. A limit of 3 lets the third
// send through, with 2 counted, and refuses the fourth. The first full limit gives the answer, in
// the order number, device, address, total. An empty device or address is passed over, or askers
// without one would share a single count.
OtpQuota quotaOf(Connection& c, const std::string& mobile, const OtpAsker& asker, const OtpLimits& limits,
                 std::int64_t now) {
    const std::int64_t since = now - 3600;
    auto count = [&](const char* sql, const Params& p) { return c.exec(sql, p).scalar().value_or(0); };
    if (count("SELECT COUNT(*) FROM otp_sends WHERE mobile = $1 AND created_at > $2", {mobile, since}) >=
        limits.perNumber)
        return OtpQuota::NumberFull;
    if (!asker.device.empty() && count("SELECT COUNT(*) FROM otp_sends WHERE device = $1 AND created_at > $2",
                                       {asker.device, since}) >= limits.perDevice)
        return OtpQuota::DeviceFull;
    if (!asker.address.empty() && count("SELECT COUNT(*) FROM otp_sends WHERE address = $1 AND created_at > $2",
                                        {asker.address, since}) >= limits.perAddress)
        return OtpQuota::AddressFull;
    if (count("SELECT COUNT(*) FROM otp_sends WHERE created_at > $1", {since}) >= limits.total)
        return OtpQuota::TotalFull;
    return OtpQuota::Open;
}

// A game without a winner reads as winner 0, and the date is the start until there is a finish.
// Players come in seat order. The ratings are not filled in; finishGame() adds them with
// loadRatings().
std::optional<GameRow> loadGame(Connection& c, const std::string& gameId, bool forUpdate = false) {
    auto r = c.exec(std::string("SELECT id, room_id, stake, status, COALESCE(winner_id, 0), winning_amount, "
                                "commission, COALESCE(finished_at, started_at) FROM games WHERE id = $1") +
                        (forUpdate ? " FOR UPDATE" : ""),
                    {gameId});
    if (r.rows() == 0) return std::nullopt;
    auto row = r.row(0);
    GameRow g{row.text(0),    row.text(1),    row.integer(2), row.text(3), row.integer(4),
              row.integer(5), row.integer(6), row.integer(7), {}};
    auto p = c.exec("SELECT user_id, name, from_deposit, from_coin FROM game_players WHERE game_id = $1 ORDER BY seat",
                    {gameId});
    for (int i = 0; i < p.rows(); ++i)
        g.players.push_back({p.row(i).integer(0), p.row(i).text(1), p.row(i).integer(2), p.row(i).integer(3)});
    return g;
}

// {1,2,3}: ids as one array parameter.
std::string idArray(std::vector<std::int64_t> ids) {
    // Sorts its own copy, so the caller's order stays: 3, 1, 2 becomes {1,2,3}. No ids give {},
    // which matches no row.
    std::sort(ids.begin(), ids.end());
    std::string text = "{";
    for (std::size_t i = 0; i < ids.size(); ++i) text += (i ? "," : "") + std::to_string(ids[i]);
    return text + "}";
}

std::vector<RatingChange> loadRatings(Connection& c, const std::string& gameId) {
    auto r = c.exec("SELECT r.user_id, r.rating, r.rating_change FROM game_ratings r JOIN game_players p "
                    "ON p.game_id = r.game_id AND p.user_id = r.user_id WHERE r.game_id = $1 ORDER BY p.seat",
                    {gameId});
    std::vector<RatingChange> out;
    out.reserve(static_cast<std::size_t>(r.rows()));
    for (int i = 0; i < r.rows(); ++i) out.push_back({r.row(i).integer(0), r.row(i).integer(1), r.row(i).integer(2)});
    return out;
}

// The players' new ratings and records, what the game did to them, and the winner's week. Every player's
// record is made (with the starting values) and locked first, in one order: two games of a shared player
// neither lose an update nor deadlock.
void rateGame(Connection& c, const GameRow& g, const std::string& status, std::int64_t winnerId, std::int64_t winning,
              double tau, std::int64_t now) {
    // ids keeps the order of g.players, which before must follow further down, so that each
    // player's old record reaches rules::rateGame at the player's own position. idList is the
    // sorted copy for the queries.
    std::vector<std::int64_t> ids;
    ids.reserve(g.players.size());
    for (const auto& p : g.players) ids.push_back(p.userId);
    const std::string idList = idArray(ids);
    // A default PlayerStats holds the values a player starts from. playerProfile() shows the same
    // ones for a player who has no record yet.
    const PlayerStats start;
    c.exec("INSERT INTO player_stats (user_id, rating, deviation, volatility, games, wins, losses, draws, streak, "
           "longest_streak, coins_won, rated_at) SELECT id, $2, $3, $4, 0, 0, 0, 0, 0, 0, 0, $5 "
           "FROM unnest($1::bigint[]) AS id ORDER BY id ON CONFLICT (user_id) DO NOTHING",
           {idList, start.rating, start.deviation, start.volatility, now});
    // Reads the records only now, under the lock. If another game of a shared player was being
    // rated, this waits and gets the values that game left.
    auto locked = c.exec(std::string("SELECT user_id, ") + rules::kStatsColumns +
                             " FROM player_stats WHERE user_id = ANY($1::bigint[]) ORDER BY user_id FOR UPDATE",
                         {idList});
    std::map<std::int64_t, PlayerStats> byId;
    for (int i = 0; i < locked.rows(); ++i) byId[locked.row(i).integer(0)] = rules::readStats(locked.row(i), 1);
    std::vector<PlayerStats> before;
    before.reserve(ids.size());
    for (auto id : ids) before.push_back(byId[id]);
    for (const auto& r : rules::rateGame(g, status, winnerId, winning, before, tau)) {
        const PlayerStats& a = r.after;
        c.exec("UPDATE player_stats SET rating = $2, deviation = $3, volatility = $4, games = $5, wins = $6, "
               "losses = $7, draws = $8, streak = $9, longest_streak = $10, coins_won = $11, rated_at = $12 "
               "WHERE user_id = $1",
               {r.userId, a.rating, a.deviation, a.volatility, a.games, a.wins, a.losses, a.draws, a.streak,
                a.longestStreak, a.coinsWon, now});
        // A plain INSERT, as a game is rated once: finishGame() gets here only while it holds the
        // lock on a game still running.
        c.exec("INSERT INTO game_ratings (game_id, user_id, rating, rating_change) VALUES ($1, $2, $3, $4)",
               {g.gameId, r.userId, r.change.rating, r.change.change});
    }
    // The week is that of the finish, not of the start. A second win adds to the row: 150 and then
    // 90 make 240. Without winnings the weekly board is left alone.
    if (winning > 0)
        c.exec("INSERT INTO week_wins (week_start, user_id, coins) VALUES ($1, $2, $3) "
               "ON CONFLICT (week_start, user_id) DO UPDATE SET coins = week_wins.coins + EXCLUDED.coins",
               {rules::weekStart(now), winnerId, winning});
}

// Claims the request key for this transaction: nullopt when the request is new (no key, or the key is
// free now: a row another transaction is writing is waited for), else the key's first request's outcome.
std::optional<std::string> firstOutcome(Connection& c, std::int64_t userId, const RequestKey& key, std::int64_t now) {
    if (key.key.empty()) return std::nullopt;
    // A row comes back when the key is new or the kept one is old enough to be taken over. With
    // expiredAt 5000, a key made at 4900 is written afresh and one made at 5100 is left alone,
    // which sends the code on to read what the first request did. Claim and work share a
    // transaction, so a rollback frees the key.
    if (c.exec("INSERT INTO request_keys (user_id, request_key, fingerprint, outcome, created_at) "
               "VALUES ($1, $2, $3, '', $4) ON CONFLICT (user_id, request_key) DO UPDATE "
               "SET fingerprint = EXCLUDED.fingerprint, outcome = '', created_at = EXCLUDED.created_at "
               "WHERE request_keys.created_at <= $5 RETURNING 1",
               {userId, key.key, key.fingerprint, now, key.expiredAt})
            .rows() > 0)
        return std::nullopt;
    auto r = c.exec("SELECT fingerprint, outcome, created_at FROM request_keys WHERE user_id = $1 AND request_key = $2",
                    {userId, key.key});
    std::optional<rules::KeptKey> kept;
    if (r.rows() > 0) kept = rules::KeptKey{r.row(0).text(0), r.row(0).text(1), r.row(0).integer(2)};
    return rules::repeatedOutcome(key, kept);
}

// Keeps what the request did with its claimed key, in the same transaction.
void keepOutcome(Connection& c, std::int64_t userId, const RequestKey& key, const std::string& outcome) {
    // Needs the transaction that claimed the key in firstOutcome(). Committed apart from the work,
    // a key could promise a result that was rolled back.
    if (key.key.empty()) return;
    c.exec("UPDATE request_keys SET outcome = $3 WHERE user_id = $1 AND request_key = $2", {userId, key.key, outcome});
}

// A connection of the pool; a server that cannot be reached is the store being unavailable.
pg::Pool::Lease connect(pg::Pool& pool) {
    try {
        return pool.acquire();
    } catch (const pg::Unreachable& e) {
        throw StoreUnavailable(e.what());
    }
}

// Handed to a transaction's work: rollback() ends it without its changes.
struct Tx {
    Connection& c;
    // Looked at once the work has returned. Statements after rollback() still run and are undone
    // with the rest, so work should return right after it. In a call without BEGIN it changes
    // nothing.
    bool rollbackWanted = false;
    void rollback() { rollbackWanted = true; }
    Connection* operator->() { return &c; }
};

} // namespace

// Isolation: READ COMMITTED with row locks taken before every check that a write depends on (the
// user's row before a balance check, the order's, the withdrawal's or the game's row before its status
// is read, an advisory lock per limit key), so concurrent requests queue on exactly the rows they share
// and no check ever reads a value that another transaction is about to change. A whole transaction runs
// again after a deadlock, or when the link broke before its commit was sent (nothing was committed), or
// at its commit when it keeps a request key: the key, claimed first, finds the first run if that was
// committed after all (waiting for it while the server still decides).
template <typename F> auto PostgresStore::transact(F&& work, bool inTransaction, bool keyed) {
    // Runs the work at most four times: attempts 0, 1 and 2 can be followed by another. Each run
    // takes a connection anew and starts the work from the beginning, so work must reset what it
    // writes through the caller's pointers, as startGame() does with refused.
    for (int attempt = 0;; ++attempt) {
        auto c = connect(*pool_);
        // Tells a break during the work from one during COMMIT. In the first case the server drops
        // the open transaction, so a repeat starts from nothing; in the second the outcome is not
        // known here, and only a request key can show a second run what the first one did.
        bool committing = false;
        try {
            if (inTransaction) c->run("BEGIN");
            Tx tx{*c};
            auto result = work(tx);
            committing = true;
            // The result goes out after a rollback too: that is how a refusal reaches the caller.
            if (inTransaction) c->run(tx.rollbackWanted ? "ROLLBACK" : "COMMIT");
            return result;
        } catch (const pg::Error& e) {
            // A rollback needs a working link. After a break the idle connections are let go as
            // well, since they lead to the same server.
            if (!e.broken())
                c->rollbackQuietly();
            else
                pool_->dropIdle();
            bool again = attempt < 3 && (e.retryable() || (e.broken() && (!committing || keyed)));
            if (again) continue;
            if (e.broken()) throw StoreUnavailable(std::string("the database link broke: ") + e.what());
            // These states come from a server that is up but cannot answer at the moment, so
            // callers get the same exception as for a broken link. Other database errors pass
            // through as they are.
            if (e.state() == "53300" || e.state() == "53000" || e.state() == "57014")
                throw StoreUnavailable(std::string("the database cannot answer now: ") + e.what());
            throw;
        } catch (...) {
            // Work that gave up half way (its own error): nothing of it stays, the connection is clean.
            c->rollbackQuietly();
            throw;
        }
    }
}

int PostgresStore::schemaVersion() {
    // The version is the number of migrations: 12 entries make version 12. New ones belong at the
    // end, as a database remembers how many it has run and not which.
    return static_cast<int>(postgresqlMigrations().size());
}

PostgresStore::PostgresStore(const std::string& url, std::size_t connections)
    : pool_(std::make_unique<pg::Pool>(url, connections, "talvine-backend")) {
    auto c = connect(*pool_);
    c->run("SET client_min_messages = warning");
    // Taken before the version is read: a replica that waited here then finds the version the
    // first one wrote and has nothing left to run. The lock belongs to the session, so the whole
    // migration stays on this one connection.
    c->exec(kMigrationLock);
    try {
        c->run("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        int have = static_cast<int>(c->exec("SELECT MAX(version) FROM schema_version").scalar().value_or(0));
        if (have > schemaVersion())
            throw std::runtime_error("the database was written by a newer version (schema " + std::to_string(have) +
                                     ")");
        // With have 3 and five migrations, entries 3 and 4 run and the rows 4 and 5 are written. A
        // step and its version row commit together, so after a failure the next start goes on with
        // the step that failed.
        for (int v = have; v < schemaVersion(); ++v) {
            c->run("BEGIN");
            try {
                c->run(std::string(postgresqlMigrations()[static_cast<std::size_t>(v)]));
                c->exec("INSERT INTO schema_version (version) VALUES ($1)", {v + 1});
                c->run("COMMIT");
            } catch (...) {
                c->rollbackQuietly();
                throw;
            }
            spdlog::info("database schema at version {}", v + 1);
        }
    } catch (...) {
        // Comes before the unlock: PostgreSQL refuses other statements in a transaction that has
        // failed.
        c->rollbackQuietly();
        try {
            c->exec(kMigrationUnlock);
        } catch (const std::exception&) {
            // The lock goes with the session.
        }
        throw;
    }
    c->exec(kMigrationUnlock);
}

PostgresStore::~PostgresStore() = default;

// One statement needs no BEGIN, hence the false. The answer can be outdated by the time a user is
// inserted; the conflict check in insertUser() has the last word.
bool PostgresStore::mobileRegistered(const std::string& mobile) {
    return transact([&](Tx& t) { return t->exec("SELECT 1 FROM users WHERE mobile = $1", {mobile}).rows() > 0; },
                    false);
}

std::optional<std::pair<std::int64_t, std::string>> PostgresStore::passwordOf(const std::string& mobile) {
    return transact(
        [&](Tx& t) -> std::optional<std::pair<std::int64_t, std::string>> {
            auto r = t->exec("SELECT id, password_hash FROM users WHERE mobile = $1 AND password_hash IS NOT NULL",
                             {mobile});
            if (r.rows() == 0) return std::nullopt;
            return std::pair{r.row(0).integer(0), r.row(0).text(1)};
        },
        false);
}

std::optional<UserRecord> PostgresStore::issueToken(std::int64_t userId, const std::string& tokenHash,
                                                    const std::string& device, std::int64_t now) {
    return transact([&](Tx& t) -> std::optional<UserRecord> {
        // The user's row locked: a block (which locks it too, ConsoleStore.h) comes wholly before or after.
        auto u = loadUser(t.c, userId, true);
        if (!u) return std::nullopt;
        insertToken(t.c, userId, tokenHash, device, now);
        return u;
    });
}

// Two ways lead to the user. A token in the cache needs just the user's row, whose generation must
// equal the cached one. Otherwise the tokens table decides, and its answer goes into the cache for
// the next request.
std::optional<UserRecord> PostgresStore::userByToken(const std::string& tokenHash, std::int64_t now,
                                                     std::int64_t idleSeconds) {
    if (const auto known = tokens_.find(tokenHash, now, idleSeconds)) {
        // One statement reads the row and its generation: a revocation committed by any replica before
        // it is seen.
        auto u = transact(
            [&](Tx& t) -> std::optional<UserRecord> {
                auto r = t->exec(withUserColumns(", u.token_generation FROM users u WHERE u.id = $1"), {known->userId});
                // Position 8 is the generation, behind the user's columns. A cached 4 against a
                // stored 5 means that the user's tokens changed since, though perhaps not this
                // one, so the entry is dropped and the tokens table asked.
                if (r.rows() == 0 || r.row(0).integer(8) != known->generation) return std::nullopt;
                return rules::readUser(r.row(0));
            },
            false);
        if (u) return u;
        tokens_.forget(tokenHash); // the user's tokens changed: ask the tokens table
    }
    return transact(
        [&](Tx& t) -> std::optional<UserRecord> {
            auto r = t->exec(withUserColumns(", t.last_used_at, u.token_generation FROM tokens t JOIN users u ON "
                                             "u.id = t.user_id WHERE t.hash = $1 AND NOT t.revoked AND "
                                             "t.last_used_at > $2"),
                             {tokenHash, now - idleSeconds});
            if (r.rows() == 0) return std::nullopt;
            auto u = rules::readUser(r.row(0));
            // The generation comes from the statement that found the token unrevoked. A revocation
            // after that moves it on, and the entry no longer matches.
            TokenCache::Entry entry{u.id, r.row(0).integer(9), r.row(0).integer(8)};
            // Writes the last use only when the rule calls it due, which spares a write where it
            // is not. The cache entry gets the new time as well, or the next lookup would judge by
            // the old one.
            if (rules::lastUseDue(entry.lastUsedAt, now, idleSeconds)) {
                // The condition keeps a request with an earlier now from setting the time back.
                t->exec("UPDATE tokens SET last_used_at = $1 WHERE hash = $2 AND last_used_at < $1", {now, tokenHash});
                entry.lastUsedAt = now;
            }
            tokens_.remember(tokenHash, entry);
            return u;
        },
        false);
}

std::optional<UserRecord> PostgresStore::userById(std::int64_t id) {
    return transact([&](Tx& t) { return loadUser(t.c, id); }, false);
}

// Looks at revoked tokens too, so a device stays known after a change of password. An empty device
// name is not known, whatever the table holds.
bool PostgresStore::deviceKnown(std::int64_t userId, const std::string& device) {
    if (device.empty()) return false;
    return transact(
        [&](Tx& t) {
            return t->exec("SELECT 1 FROM tokens WHERE user_id = $1 AND device = $2 LIMIT 1", {userId, device}).rows() >
                   0;
        },
        false);
}

void PostgresStore::changePassword(std::int64_t userId, const std::string& passwordHash) {
    transact([&](Tx& t) {
        setPassword(t.c, userId, passwordHash);
        return true;
    });
}

UserRecord PostgresStore::googleLogin(const NewUser& user, const std::string& tokenHash, std::int64_t now) {
    return transact([&](Tx& t) {
        auto id = t->exec("SELECT id FROM users WHERE google_sub = $1", {user.googleSub}).scalar();
        if (!id) id = insertUser(t.c, user, now);
        // A sign-in of the same account that committed first made it.
        if (!id) id = t->exec("SELECT id FROM users WHERE google_sub = $1", {user.googleSub}).scalar();
        if (!id) throw std::runtime_error("the Google account could not be made");
        // Takes over the current email at each sign-in. The UPDATE also locks the user's row
        // before the token goes in, as issueToken() does, so a block comes before or after both.
        t->exec("UPDATE users SET email = $1 WHERE id = $2", {user.email, *id});
        insertToken(t.c, *id, tokenHash, user.device, now);
        return *loadUser(t.c, *id);
    });
}

// Takes no lock, so the answer is a first look: createOtp() counts again under its lock and
// decides.
OtpQuota PostgresStore::otpQuota(const std::string& mobile, const OtpAsker& asker, const OtpLimits& limits,
                                 std::int64_t now) {
    return transact([&](Tx& t) { return quotaOf(t.c, mobile, asker, limits, now); }, false);
}

OtpQuota PostgresStore::createOtp(const NewOtp& otp, const OtpAsker& asker, const OtpLimits& limits, std::int64_t now) {
    return transact([&](Tx& t) {
        // Codes are sent one at a time across replicas, so every limit (the total too) is exact.
        t->exec("SELECT pg_advisory_xact_lock(7420152)");
        t->exec("DELETE FROM otp_sends WHERE created_at <= $1", {now - 3600});
        t->exec("DELETE FROM otps WHERE expires_at <= $1", {now});
        // A refusal returns normally, so the two clean-ups above are committed while no code is
        // stored and no send counted.
        if (auto q = quotaOf(t.c, otp.mobile, asker, limits, now); q != OtpQuota::Open) return q;
        // A new code replaces the number's earlier ones of the same purpose.
        t->exec("DELETE FROM otps WHERE mobile = $1 AND type = $2", {otp.mobile, otp.type});
        t->exec("INSERT INTO otps (id, mobile, type, code_hash, description, paytm, data, created_at, expires_at) "
                "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)",
                {otp.id, otp.mobile, otp.type, otp.codeHash, otp.description, otp.paytm, otp.data, now, otp.expiresAt});
        // The send has a row of its own because the code may soon be deleted, by use or by a newer
        // one, while the send must count for the full hour.
        t->exec("INSERT INTO otp_sends (mobile, device, address, created_at) VALUES ($1, $2, $3, $4)",
                {otp.mobile, asker.device, asker.address, now});
        return OtpQuota::Open;
    });
}

// Without a purpose a code of whichever type is checked. For a sign-up the user is made in the
// transaction that checked the code. makeUser is called while that transaction is open and again
// if it is repeated, so it should do nothing but build the user.
OtpVerify PostgresStore::verifyOtp(const std::string& recordId, const std::string& codeHash, std::int64_t now,
                                   int maxAttempts,
                                   const std::function<std::optional<NewUser>(const OtpRow&)>& makeUser,
                                   std::int64_t* createdUserId) {
    return transact([&](Tx& t) {
        OtpRow row;
        const OtpVerify answer = checkStoredOtp(t.c, recordId, codeHash, now, maxAttempts, {}, row);
        if (answer != OtpVerify::Accepted || row.type != protocol::otp::SignUp) return answer;
        auto user = makeUser(row);
        if (!user) return OtpVerify::RecordInvalid;
        auto id = insertUser(t.c, *user, now);
        if (!id) return OtpVerify::AlreadyRegistered;
        if (createdUserId) *createdUserId = *id;
        return OtpVerify::Accepted;
    });
}

OtpVerify PostgresStore::resetPassword(const std::string& recordId, const std::string& codeHash, std::int64_t now,
                                       int maxAttempts, const std::optional<std::string>& newPasswordHash,
                                       std::string* mobile) {
    return transact([&](Tx& t) {
        OtpRow row;
        const OtpVerify answer =
            checkStoredOtp(t.c, recordId, codeHash, now, maxAttempts, protocol::otp::ResetPassword, row);
        // Without a new hash the call just checks the code, which lets a caller ask before the new
        // password is known.
        if (answer != OtpVerify::Accepted || !newPasswordHash) return answer;
        // Deleted before the account is looked up, so the code is spent even when the answer is
        // RecordInvalid.
        t->exec("DELETE FROM otps WHERE id = $1", {recordId});
        if (mobile) *mobile = row.mobile;
        auto userId =
            t->exec("SELECT id FROM users WHERE mobile = $1 AND password_hash IS NOT NULL FOR UPDATE", {row.mobile})
                .scalar();
        if (!userId) return OtpVerify::RecordInvalid;
        setPassword(t.c, *userId, *newPasswordHash);
        return OtpVerify::Accepted;
    });
}

void PostgresStore::addUsage(const std::vector<UsageRow>& rows) {
    // Many rows a statement: a group commit costs a few round trips, not one per row.
    constexpr std::size_t kPerStatement = 64;
    transact([&](Tx& t) {
        // 130 rows go out in statements of 64, 64 and 2, all in one transaction, so either all
        // rows are kept or none.
        for (std::size_t from = 0; from < rows.size(); from += kPerStatement) {
            std::size_t n = std::min(kPerStatement, rows.size() - from);
            std::string sql = "INSERT INTO usage_log (device, action, game_version, created_at) VALUES ";
            Params params;
            params.reserve(n * 4);
            for (std::size_t i = 0; i < n; ++i) {
                const auto& r = rows[from + i];
                std::size_t p = i * 4;
                sql += (i ? ", ($" : "($") + std::to_string(p + 1) + ", $" + std::to_string(p + 2) + ", $" +
                       std::to_string(p + 3) + ", $" + std::to_string(p + 4) + ")";
                params.insert(params.end(), {r.device, r.action, r.gameVersion, r.at});
            }
            t->exec(sql, params);
        }
        return true;
    });
}

std::string PostgresStore::createOrder(const std::string& orderId, std::int64_t userId, std::int64_t coin,
                                       const std::string& provider, std::int64_t now, const RequestKey& key) {
    return transact(
        [&](Tx& t) {
            // A repeat gets the id of the order made first, not its own orderId, and adds no
            // second order. With a key the transaction may also be repeated after a break at
            // COMMIT, since the key then finds the first run.
            if (auto first = firstOutcome(t.c, userId, key, now)) return *first;
            t->exec("INSERT INTO orders (id, user_id, coin, provider, created_at) VALUES ($1, $2, $3, $4, $5)",
                    {orderId, userId, coin, provider, now});
            keepOutcome(t.c, userId, key, orderId);
            return orderId;
        },
        true, !key.key.empty());
}

std::optional<Order> PostgresStore::order(const std::string& orderId) {
    return transact(
        [&](Tx& t) -> std::optional<Order> {
            auto r = t->exec("SELECT o.id, o.user_id, u.name, o.coin, o.status, o.created_at FROM orders o "
                             "JOIN users u ON u.id = o.user_id WHERE o.id = $1",
                             {orderId});
            if (r.rows() == 0) return std::nullopt;
            auto x = r.row(0);
            return Order{x.text(0),   x.integer(1), x.text(2), x.integer(3), rules::orderStatus(x.integer(4)),
                         x.integer(5)};
        },
        false);
}

// The order's lock makes two notices of one payment take turns: the second reads the status that
// the first left, and rules::completing decides from it. The new status and the coins are written
// in one transaction, so an order is not marked paid without its ledger row.
OrderChange PostgresStore::completeOrder(const std::string& orderId, const std::string& providerRef, std::int64_t now,
                                         bool evenIfCancelled) {
    return transact([&](Tx& t) {
        auto r = t->exec("SELECT user_id, coin, status, closed_by FROM orders WHERE id = $1 FOR UPDATE", {orderId});
        if (r.rows() == 0) return OrderChange::NotFound;
        auto x = r.row(0);
        std::int64_t userId = x.integer(0), coin = x.integer(1);
        const auto change = rules::completing(rules::orderStatus(x.integer(2)), x.text(3), evenIfCancelled);
        if (change != OrderChange::Done) return change;
        t->exec("UPDATE orders SET status = $1, provider_ref = $2, closed_at = $3, closed_by = '' WHERE id = $4",
                {rules::stored(OrderStatus::Paid), providerRef, now, orderId});
        addEntry(t.c, userId, "deposit", coin, "deposit", "order:" + orderId, now);
        return OrderChange::Done;
    });
}

// Locks the order as completeOrder() does, so of a payment and a cancellation at the same time the
// later one sees what the earlier did.
OrderChange PostgresStore::cancelOrder(const std::string& orderId, std::int64_t now, OrderCloser by) {
    return transact([&](Tx& t) {
        auto status = t->exec("SELECT status FROM orders WHERE id = $1 FOR UPDATE", {orderId}).scalar();
        if (!status) return OrderChange::NotFound;
        const auto change = rules::cancelling(rules::orderStatus(*status));
        if (change != OrderChange::Done) return change;
        t->exec("UPDATE orders SET status = $1, closed_at = $2, closed_by = $3 WHERE id = $4",
                {rules::stored(OrderStatus::Closed), now, rules::closedBy(by), orderId});
        return OrderChange::Done;
    });
}

std::optional<std::int64_t> PostgresStore::requestWithdrawal(std::int64_t userId, std::int64_t amount,
                                                             const std::string& mobile, int transferType,
                                                             std::int64_t now, const RequestKey& key) {
    return transact(
        [&](Tx& t) -> std::optional<std::int64_t> {
            if (auto first = firstOutcome(t.c, userId, key, now)) return std::stoll(*first);
            // The lock comes before the balance is read. With 500 coins, two requests for 300 at
            // once do not both see 500: the second waits until the first has taken its share. Only
            // coin counts here; depositCoin cannot be withdrawn.
            auto u = loadUser(t.c, userId, true);
            if (!u || u->coin < amount) {
                t.rollback(); // a refusal keeps no key: its repeat is tried again
                return std::nullopt;
            }
            auto id = t->exec("INSERT INTO withdrawals (user_id, amount, mobile, transfer_type, created_at) "
                              "VALUES ($1, $2, $3, $4, $5) RETURNING id",
                              {userId, amount, mobile, transferType, now})
                          .scalar();
            // The coins leave the balance at the request, not at the payout; settleWithdrawal()
            // gives them back when the payout is refused.
            addEntry(t.c, userId, "coin", -amount, "withdrawal_hold", "withdrawal:" + std::to_string(*id), now);
            keepOutcome(t.c, userId, key, std::to_string(*id));
            return id;
        },
        true, !key.key.empty());
}

std::vector<Withdrawal> PostgresStore::withdrawals(std::optional<WithdrawalStatus> status) {
    return transact(
        [&](Tx& t) {
            std::vector<Withdrawal> out;
            auto r = t->exec(std::string("SELECT ") + rules::kWithdrawalColumns +
                                 " FROM withdrawals WHERE $1::int < 0 OR status = $1::int ORDER BY id",
                             {status ? rules::stored(*status) : -1});
            out.reserve(static_cast<std::size_t>(r.rows()));
            for (int i = 0; i < r.rows(); ++i) out.push_back(rules::readWithdrawal(r.row(i)));
            return out;
        },
        false);
}

// The withdrawal's lock lets one settlement through at a time, and the rule sees the status the
// last one left. A paid one changes only the withdrawal's row, since the coins went with the hold.
// A refused one gets the same amount back: -300 and then +300.
WithdrawalChange PostgresStore::settleWithdrawal(std::int64_t id, bool paid, std::int64_t now) {
    return transact([&](Tx& t) {
        auto r = t->exec("SELECT user_id, amount, status FROM withdrawals WHERE id = $1 FOR UPDATE", {id});
        if (r.rows() == 0) return WithdrawalChange::NotFound;
        std::int64_t userId = r.row(0).integer(0), amount = r.row(0).integer(1);
        const auto change = rules::settling(rules::withdrawalStatus(r.row(0).integer(2)));
        if (change != WithdrawalChange::Done) return change;
        t->exec("UPDATE withdrawals SET status = $1, settled_at = $2 WHERE id = $3",
                {rules::stored(rules::settledAs(paid)), now, id});
        if (!paid) addEntry(t.c, userId, "coin", amount, "withdrawal_refund", "withdrawal:" + std::to_string(id), now);
        return WithdrawalChange::Done;
    });
}

// dayStart comes from the caller and bounds the count. With a cap of 5, a user with 4 rewards
// since then gets the fifth and is refused the sixth.
std::optional<std::int64_t> PostgresStore::grantVideoReward(std::int64_t userId, std::int64_t amount, bool toDeposit,
                                                            std::int64_t dayStart, int cap, std::int64_t now,
                                                            const RequestKey& key) {
    return transact(
        [&](Tx& t) -> std::optional<std::int64_t> {
            if (auto first = firstOutcome(t.c, userId, key, now)) return std::stoll(*first);
            // The user's row lock makes the count and the grant one step for this user.
            if (!loadUser(t.c, userId, true) ||
                t->exec("SELECT COUNT(*) FROM video_rewards WHERE user_id = $1 AND created_at >= $2",
                        {userId, dayStart})
                        .scalar()
                        .value_or(0) >= cap) {
                t.rollback();
                return std::nullopt;
            }
            auto id =
                t->exec("INSERT INTO video_rewards (user_id, amount, created_at) VALUES ($1, $2, $3) RETURNING id",
                        {userId, amount, now})
                    .scalar();
            addEntry(t.c, userId, toDeposit ? "deposit" : "coin", amount, "video_reward",
                     "video:" + std::to_string(*id), now);
            // Keeps the amount and not the id: a repeat reports what was granted then, even if the
            // caller now passes another amount.
            keepOutcome(t.c, userId, key, std::to_string(amount));
            return amount;
        },
        true, !key.key.empty());
}

// The edge is the one firstOutcome() uses, <=. before should not be later than the expiredAt of
// requests still coming in, or a repeat would find its key gone and run as new.
void PostgresStore::pruneRequestKeys(std::int64_t before) {
    transact(
        [&](Tx& t) {
            t->exec("DELETE FROM request_keys WHERE created_at <= $1", {before});
            return true;
        },
        false);
}

std::vector<PaymentRow> PostgresStore::payments(std::int64_t userId, int limit) {
    return transact(
        [&](Tx& t) {
            std::vector<PaymentRow> out;
            auto r = t->exec("SELECT id, coin, status, created_at, closed_by FROM orders WHERE user_id = $1 "
                             "ORDER BY created_at DESC, seq DESC LIMIT $2",
                             {userId, limit});
            for (int i = 0; i < r.rows(); ++i) {
                auto x = r.row(i);
                out.push_back({x.text(0), x.integer(1), rules::orderStatus(x.integer(2)), x.integer(3), x.text(4)});
            }
            return out;
        },
        false);
}

std::vector<Withdrawal> PostgresStore::withdrawalsOf(std::int64_t userId, int limit) {
    return transact(
        [&](Tx& t) {
            std::vector<Withdrawal> out;
            auto r = t->exec(std::string("SELECT ") + rules::kWithdrawalColumns +
                                 " FROM withdrawals WHERE user_id = $1 ORDER BY created_at DESC, id DESC LIMIT $2",
                             {userId, limit});
            out.reserve(static_cast<std::size_t>(r.rows()));
            for (int i = 0; i < r.rows(); ++i) out.push_back(rules::readWithdrawal(r.row(i)));
            return out;
        },
        false);
}

std::vector<GameRow> PostgresStore::gamesOf(std::int64_t userId, int limit) {
    return transact([&](Tx& t) {
        // Must come before the first query of the transaction. The list and the games read after
        // it then come from one snapshot, and READ ONLY lets no write slip in.
        t->run("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY");
        auto r = t->exec("SELECT g.id FROM games g JOIN game_players p ON p.game_id = g.id "
                         "WHERE p.user_id = $1 AND g.status <> 'running' "
                         "ORDER BY g.finished_at DESC, g.seq DESC LIMIT $2",
                         {userId, limit});
        std::vector<GameRow> out;
        for (int i = 0; i < r.rows(); ++i)
            if (auto g = loadGame(t.c, r.row(i).text(0))) out.push_back(std::move(*g));
        return out;
    });
}

GameStart PostgresStore::startGame(const std::string& gameId, const std::string& roomId, std::int64_t stake,
                                   const std::vector<std::int64_t>& players, std::int64_t now, GameRow* out,
                                   std::vector<std::int64_t>* refused) {
    return transact([&](Tx& t) {
        // The work may be run again, and a list from the earlier run must not stay.
        if (refused) refused->clear();
        // The game's row first: a second start of the same id waits here for the first one's end and then
        // finds the game (or, if the first was refused, starts it itself).
        auto made = t->exec("INSERT INTO games (id, room_id, stake, status, started_at) "
                            "VALUES ($1, $2, $3, 'running', $4) ON CONFLICT (id) DO NOTHING RETURNING 1",
                            {gameId, roomId, stake, now});
        // The id is taken. rules::sameStart tells a repeat of the same start from a different one;
        // both get the stored game through out, and neither takes a stake.
        if (made.rows() == 0) {
            auto existing = loadGame(t.c, gameId);
            if (out && existing) *out = *existing;
            return existing && rules::sameStart(*existing, roomId, stake, players) ? GameStart::AlreadyStarted
                                                                                   : GameStart::Conflict;
        }
        // Every player's row locked in one order, so two games of shared players never deadlock.
        std::vector<std::int64_t> sorted(players);
        // A copy is sorted, because the order of players decides the seats below.
        std::sort(sorted.begin(), sorted.end());
        std::string ids = "{";
        for (std::size_t i = 0; i < sorted.size(); ++i) ids += (i ? "," : "") + std::to_string(sorted[i]);
        ids += "}";
        auto locked =
            t->exec(withUserColumns(" FROM users u WHERE u.id = ANY($1::bigint[]) ORDER BY u.id FOR UPDATE"), {ids});
        std::map<std::int64_t, UserRecord> byId;
        for (int i = 0; i < locked.rows(); ++i) {
            auto u = rules::readUser(locked.row(i));
            byId[u.id] = u;
        }
        // With a stake of 100, a player with 30 coins and 60 deposit coins cannot pay, one with 30
        // and 70 can. cannot collects unknown and poor players together, but one unknown player is
        // enough to make the answer UnknownPlayer.
        bool unknown = false;
        std::vector<std::int64_t> cannot;
        for (auto id : players) {
            auto it = byId.find(id);
            if (it == byId.end()) {
                unknown = true;
                cannot.push_back(id);
            } else if (it->second.coin + it->second.depositCoin < stake) {
                cannot.push_back(id);
            }
        }
        if (!cannot.empty()) {
            if (refused) *refused = cannot;
            // Removes the games row inserted above as well, so the id is free for another start.
            t.rollback();
            return unknown ? GameStart::UnknownPlayer : GameStart::CannotPay;
        }
        int seat = 0;
        for (auto id : players) {
            const auto& u = byId[id];
            // The split is kept in game_players, so that a refund can put each part back on the
            // account it came from. A part of 0 makes no ledger row.
            auto [fromDeposit, fromCoin] = rules::stakeSplit(u.depositCoin, stake);
            addEntry(t.c, u.id, "deposit", -fromDeposit, "game_stake", "game:" + gameId, now);
            addEntry(t.c, u.id, "coin", -fromCoin, "game_stake", "game:" + gameId, now);
            t->exec("INSERT INTO game_players (game_id, user_id, seat, name, from_deposit, from_coin) "
                    "VALUES ($1, $2, $3, $4, $5, $6)",
                    {gameId, u.id, seat++, u.name, fromDeposit, fromCoin});
        }
        if (out) *out = *loadGame(t.c, gameId);
        return GameStart::Started;
    });
}

GameFinish PostgresStore::finishGame(const std::string& gameId, const std::string& result, std::int64_t winnerId,
                                     int commissionPercent, double ratingTau, std::int64_t now, GameRow* out) {
    return transact([&](Tx& t) {
        // The game's row lock: of two finishes (or a finish and the sweeper) one settles, the other sees it.
        auto g = loadGame(t.c, gameId, true);
        if (!g) return GameFinish::NotFound;
        std::string status = rules::finishStatus(result);
        // A finished game is not settled again. The caller gets the stored result and ratings, and
        // rules::sameFinish tells a repeat of the same finish from one that disagrees.
        if (g->status != "running") {
            if (out) {
                *out = *g;
                out->ratings = loadRatings(t.c, gameId);
            }
            return rules::sameFinish(*g, status, winnerId) ? GameFinish::AlreadyFinished : GameFinish::Conflict;
        }
        rules::Settlement s;
        if (status == "won") {
            // Returns before the first write, so the game is still running and can be finished
            // with the right winner.
            if (!rules::isPlayer(*g, winnerId)) return GameFinish::NotAPlayer;
            s = rules::settleWin(*g, commissionPercent);
            addEntry(t.c, winnerId, "coin", s.winning, "game_win", "game:" + gameId, now);
        } else {
            // Each player gets back exactly what the start took: 60 from the deposit and 40 from
            // the coins return as 60 and 40.
            for (const auto& p : g->players) {
                addEntry(t.c, p.userId, "deposit", p.fromDeposit, "game_refund", "game:" + gameId, now);
                addEntry(t.c, p.userId, "coin", p.fromCoin, "game_refund", "game:" + gameId, now);
            }
        }
        t->exec("UPDATE games SET status = $1, winner_id = $2, winning_amount = $3, commission = $4, finished_at = $5 "
                "WHERE id = $6",
                {status, status == "won" ? pg::Param(winnerId) : pg::Param(std::nullopt), s.winning, s.commission, now,
                 gameId});
        // g still holds the row as it was before the UPDATE, which is why the status, the winner
        // and the winnings are passed along.
        if (rules::isRated(status)) rateGame(t.c, *g, status, winnerId, s.winning, ratingTau, now);
        if (out) {
            *out = *loadGame(t.c, gameId);
            out->ratings = loadRatings(t.c, gameId);
        }
        return GameFinish::Finished;
    });
}

// Oldest first, so a limit leaves the youngest for a later call. The games are not locked: a game
// may be finished before the caller gets to it, and finishGame() then sees that.
std::vector<std::string> PostgresStore::runningGamesBefore(std::int64_t startedBefore, int limit) {
    return transact(
        [&](Tx& t) {
            std::vector<std::string> ids;
            auto r = t->exec(
                "SELECT id FROM games WHERE status = 'running' AND started_at < $1 ORDER BY started_at LIMIT $2",
                {startedBefore, limit});
            ids.reserve(static_cast<std::size_t>(r.rows()));
            for (int i = 0; i < r.rows(); ++i) ids.push_back(r.row(i).text(0));
            return ids;
        },
        false);
}

std::vector<std::string> PostgresStore::runningGamesWithPrefix(const std::string& prefix, int limit) {
    return transact(
        [&](Tx& t) {
            std::vector<std::string> ids;
            // Compares the first characters as they are, so % and _ in a prefix have no special
            // meaning, as they would with LIKE.
            auto r = t->exec("SELECT id FROM games WHERE status = 'running' AND left(id, length($1)) = $1 "
                             "ORDER BY started_at LIMIT $2",
                             {prefix, limit});
            ids.reserve(static_cast<std::size_t>(r.rows()));
            for (int i = 0; i < r.rows(); ++i) ids.push_back(r.row(i).text(0));
            return ids;
        },
        false);
}

void PostgresStore::observeConnectionWaits(server::metrics::Histogram* waits) {
    pool_->waits().set(waits);
}

LedgerTotals PostgresStore::ledgerTotals() {
    return transact([&](Tx& t) {
        // One snapshot for every sum.
        t->run("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY");
        // Money that moved between two of these queries would, without the snapshot, be in one sum
        // and missing from another, and look like an error in the books.
        auto one = [&](const char* sql) { return t->exec(sql).scalar().value_or(0); };
        auto two = [&](const char* sql, std::int64_t& first, std::int64_t& second) {
            auto rows = t->exec(sql);
            if (rows.rows() == 0) return;
            first = rows.row(0).integer(0);
            second = rows.row(0).integer(1);
        };
        LedgerTotals r;
        two(rules::kLedgerSums, r.entries, r.deposited);
        two(rules::kWithdrawalSums, r.withdrawn, r.held);
        r.commission = one(rules::kCommissionSum);
        r.balances = one(rules::kBalanceSum);
        r.mismatchedUsers = one(rules::kMismatchedUsers);
        return r;
    });
}

std::optional<PlayerProfile> PostgresStore::playerProfile(std::int64_t userId) {
    return transact(
        [&](Tx& t) -> std::optional<PlayerProfile> {
            // The LEFT JOIN keeps players without a record. Column 3 says whether there is one, as
            // the text t for true, and the record starts at column 4. Its columns must stay in the
            // order that readStats reads, which is also that of kStatsColumns.
            auto r = t->exec(std::string("SELECT u.id, u.name, u.image, s.user_id IS NOT NULL, ") +
                                 "s.rating, s.deviation, s.volatility, s.games, s.wins, s.losses, s.draws, s.streak, "
                                 "s.longest_streak, s.coins_won FROM users u "
                                 "LEFT JOIN player_stats s ON s.user_id = u.id WHERE u.id = $1",
                             {userId});
            if (r.rows() == 0) return std::nullopt;
            auto row = r.row(0);
            PlayerProfile p{row.integer(0), row.text(1), row.text(2), {}};
            if (row.text(3) == "t") p.stats = rules::readStats(row, 4);
            return p;
        },
        false);
}

bool PostgresStore::updateProfile(std::int64_t userId, const std::string& name, const std::string& image) {
    return transact(
        [&](Tx& t) {
            return t->exec("UPDATE users SET name = $1, image = $2 WHERE id = $3 RETURNING 1", {name, image, userId})
                       .rows() > 0;
        },
        false);
}

// Ties go to the lower user id, the same rule by which boardPlace() counts. weekStart is used for
// the weekly board only.
std::vector<BoardRow> PostgresStore::leaderboard(Board board, std::int64_t weekStart, int limit) {
    return transact(
        [&](Tx& t) {
            std::vector<BoardRow> out;
            auto r = board == Board::Rating
                         ? t->exec("SELECT s.user_id, u.name, u.image, s.rating FROM player_stats s "
                                   "JOIN users u ON u.id = s.user_id ORDER BY s.rating DESC, s.user_id LIMIT $1",
                                   {limit})
                         : t->exec("SELECT w.user_id, u.name, u.image, w.coins FROM week_wins w "
                                   "JOIN users u ON u.id = w.user_id WHERE w.week_start = $1 "
                                   "ORDER BY w.coins DESC, w.user_id LIMIT $2",
                                   {weekStart, limit});
            // The order comes from the unrounded rating: 1500.4 stands above 1499.6, though both
            // show as 1500.
            for (int i = 0; i < r.rows(); ++i) {
                auto row = r.row(i);
                out.push_back({row.integer(0), row.text(1), row.text(2),
                               board == Board::Rating ? std::llround(row.real(3)) : row.integer(3)});
            }
            return out;
        },
        false);
}

BoardPlace PostgresStore::boardPlace(Board board, std::int64_t userId, std::int64_t weekStart) {
    // One statement: the player's value and those before the player on the board, in two ranges of its index.
    return transact(
        [&](Tx& t) {
            auto r =
                board == Board::Rating
                    ? t->exec(
                          "SELECT o.rating, (SELECT COUNT(*) FROM player_stats s WHERE s.rating > o.rating) + "
                          "(SELECT COUNT(*) FROM player_stats s WHERE s.rating = o.rating AND s.user_id < o.user_id) "
                          "FROM player_stats o WHERE o.user_id = $1",
                          {userId})
                    : t->exec("SELECT o.coins, (SELECT COUNT(*) FROM week_wins w WHERE w.week_start = o.week_start "
                              "AND w.coins > o.coins) + (SELECT COUNT(*) FROM week_wins w WHERE w.week_start = "
                              "o.week_start AND w.coins = o.coins AND w.user_id < o.user_id) "
                              "FROM week_wins o WHERE o.week_start = $1 AND o.user_id = $2",
                              {weekStart, userId});
            BoardPlace p;
            if (r.rows() == 0) return p;
            p.value = board == Board::Rating ? std::llround(r.row(0).real(0)) : r.row(0).integer(0);
            // Place is one more than the players ahead: those with a higher value, and those with
            // the same value and a lower id. With 3 players higher and ids 7 and 9 level, 7 is
            // fourth and 9 fifth.
            p.place = 1 + r.row(0).integer(1);
            return p;
        },
        false);
}

ReportAdd PostgresStore::addReport(const NewReport& report, int perHour, std::int64_t now) {
    return transact([&](Tx& t) {
        // The reporter's lock: reports sent at once through several replicas count one after another.
        t->exec("SELECT pg_advisory_xact_lock(hashtextextended($1, 0))",
                {"report:" + std::to_string(report.reporterId)});
        // The order of the checks decides the answer. A repeat is found before the hour is
        // counted, so it is Repeated and not TooMany even when the limit is reached, and it adds
        // no row that would count.
        if (t->exec("SELECT 1 FROM users WHERE id = $1", {report.reportedId}).rows() == 0)
            return ReportAdd::UnknownPlayer;
        if (t->exec("SELECT 1 FROM reports WHERE reporter_id = $1 AND reported_id = $2 AND room_id = $3",
                    {report.reporterId, report.reportedId, report.roomId})
                .rows() > 0)
            return ReportAdd::Repeated;
        if (t->exec("SELECT COUNT(*) FROM reports WHERE reporter_id = $1 AND created_at > $2",
                    {report.reporterId, now - 3600})
                .scalar()
                .value_or(0) >= perHour)
            return ReportAdd::TooMany;
        t->exec("INSERT INTO reports (reporter_id, reported_id, room_id, reason, chat, created_at) "
                "VALUES ($1, $2, $3, $4, $5, $6)",
                {report.reporterId, report.reportedId, report.roomId, report.reason, report.chat, now});
        return ReportAdd::Added;
    });
}

std::vector<ReportRow> PostgresStore::reports(const std::string& status) {
    return transact(
        [&](Tx& t) {
            auto r = t->exec("SELECT id, reporter_id, reported_id, room_id, reason, chat, created_at, status "
                             "FROM reports WHERE $1 = '' OR status = $1 ORDER BY id",
                             {status});
            std::vector<ReportRow> out;
            for (int i = 0; i < r.rows(); ++i) {
                auto x = r.row(i);
                out.push_back({x.integer(0), x.integer(1), x.integer(2), x.text(3), x.text(4), x.text(5), x.integer(6),
                               x.text(7)});
            }
            return out;
        },
        false);
}

// Only an open report changes, so a second call returns false and leaves the first resolved_at in
// place.
bool PostgresStore::resolveReport(std::int64_t id, std::int64_t now) {
    return transact(
        [&](Tx& t) {
            return t->exec("UPDATE reports SET status = 'resolved', resolved_at = $1 WHERE id = $2 AND status = 'open' "
                           "RETURNING 1",
                           {now, id})
                       .rows() > 0;
        },
        false);
}

// Loads the state of the keys, lets change edit it in memory and writes back what differs. change
// runs while the locks are held and can be called again with freshly loaded state, so it should be
// short and have no effects outside.
void PostgresStore::updateLoginState(const std::vector<std::string>& numberKeys,
                                     const std::vector<std::string>& wideKeys, std::int64_t since,
                                     const std::function<void(LoginState&)>& change) {
    transact([&](Tx& t) {
        // Each key's lock, in one order: attempts on the same keys through any replica take turns.
        std::vector<std::string> keys(numberKeys);
        keys.insert(keys.end(), wideKeys.begin(), wideKeys.end());
        // Sorted, so two calls with shared keys take their locks in the same order and cannot wait
        // for each other in a circle. A key in both lists is locked once.
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        for (const auto& k : keys) t->exec("SELECT pg_advisory_xact_lock(hashtextextended($1, 0))", {k});
        LoginState state;
        for (const auto& k : numberKeys) {
            auto r = t->exec("SELECT failures, last, next_at FROM login_numbers WHERE key = $1", {k});
            if (r.rows() > 0)
                state.numbers[k] = {static_cast<int>(r.row(0).integer(0)), r.row(0).integer(1), r.row(0).integer(2)};
        }
        for (const auto& k : wideKeys) {
            t->exec("DELETE FROM login_wide WHERE key = $1 AND at <= $2", {k, since});
            auto r = t->exec("SELECT at FROM login_wide WHERE key = $1 ORDER BY at", {k});
            for (int i = 0; i < r.rows(); ++i) state.wide[k].push_back(r.row(i).integer(0));
        }
        const LoginState before = state;
        change(state);
        for (const auto& k : numberKeys) {
            auto was = before.numbers.find(k);
            auto now = state.numbers.find(k);
            // An entry that change erased is deleted from the table, a new or altered one is
            // written, an equal one is left.
            if (now == state.numbers.end()) {
                if (was != before.numbers.end()) t->exec("DELETE FROM login_numbers WHERE key = $1", {k});
            } else if (was == before.numbers.end() || was->second != now->second) {
                t->exec("INSERT INTO login_numbers (key, failures, last, next_at) VALUES ($1, $2, $3, $4) "
                        "ON CONFLICT (key) DO UPDATE SET failures = EXCLUDED.failures, last = EXCLUDED.last, "
                        "next_at = EXCLUDED.next_at",
                        {k, now->second.failures, now->second.last, now->second.nextAt});
            }
        }
        for (const auto& k : wideKeys) {
            auto was = before.wide.find(k);
            auto now = state.wide.find(k);
            std::vector<std::int64_t> a = was == before.wide.end() ? std::vector<std::int64_t>() : was->second;
            std::vector<std::int64_t> b = now == state.wide.end() ? std::vector<std::int64_t>() : now->second;
            if (a == b) continue;
            t->exec("DELETE FROM login_wide WHERE key = $1", {k});
            for (auto at : b) t->exec("INSERT INTO login_wide (key, at) VALUES ($1, $2)", {k, at});
        }
        return true;
    });
}

std::int64_t PostgresStore::countRequest(const std::string& key, std::int64_t windowStart) {
    return transact([&](Tx& t) {
        // One row per key is shared by every request from that device or address: its lock is let go
        // without waiting for the disk (a crash of the database may forget a few counts, nothing else).
        t->run("SET LOCAL synchronous_commit = off");
        // Counts in one row per key. In the same window n goes up, say from 3 to 4; a request with
        // another windowStart starts again at 1. The row lock of the upsert lets parallel requests
        // count one after another, so each gets its own number.
        return t
            ->exec("INSERT INTO request_counts (key, window_start, n) VALUES ($1, $2, 1) ON CONFLICT (key) DO UPDATE "
                   "SET n = CASE WHEN request_counts.window_start = EXCLUDED.window_start THEN request_counts.n + 1 "
                   "ELSE 1 END, window_start = EXCLUDED.window_start RETURNING n",
                   {key, windowStart})
            .scalar()
            .value_or(0);
    });
}

void PostgresStore::pruneLimits(std::int64_t windowStart, std::int64_t failuresBefore) {
    transact([&](Tx& t) {
        t->exec("DELETE FROM request_counts WHERE window_start < $1", {windowStart});
        t->exec("DELETE FROM login_wide WHERE at <= $1", {failuresBefore});
        // A number is forgotten only when its last failure is old and its next_at lies as far
        // back, so a wait that still runs is not cut short.
        t->exec("DELETE FROM login_numbers WHERE last <= $1 AND next_at <= $1", {failuresBefore});
        return true;
    });
}

// A lease goes to its present holder, who renews it, or to another once it has run out. Held until
// 100, it is refused to another at 99 and given at 100. Of two that ask at once, the second meets
// the row the first wrote and is refused while that lease runs.
bool PostgresStore::takeLease(const std::string& name, const std::string& holder, std::int64_t now,
                              std::int64_t until) {
    return transact(
        [&](Tx& t) {
            return t->exec("INSERT INTO leases (name, holder, until) VALUES ($1, $2, $3) ON CONFLICT (name) DO UPDATE "
                           "SET holder = EXCLUDED.holder, until = EXCLUDED.until "
                           "WHERE leases.holder = EXCLUDED.holder OR leases.until <= $4 RETURNING 1",
                           {name, holder, until, now})
                       .rows() > 0;
        },
        false);
}

PostgresStore::StoredConfig PostgresStore::configOverrides() {
    return transact(
        [&](Tx& t) {
            auto r = t->exec("SELECT revision, body FROM config_overrides WHERE id = 1");
            if (r.rows() == 0) return StoredConfig{};
            return StoredConfig{r.row(0).integer(0), r.row(0).text(1)};
        },
        false);
}

// The INSERT makes sure there is a row to lock, also at the first change. The lock makes changes
// take turns, so change gets the body the last one left and none is overwritten unseen. If change
// throws, body and revision stay as they were.
std::int64_t PostgresStore::changeConfigOverrides(const std::function<std::string(const std::string&)>& change) {
    return transact([&](Tx& t) {
        t->exec("INSERT INTO config_overrides (id, revision, body) VALUES (1, 0, '{}') ON CONFLICT (id) DO NOTHING");
        auto r = t->exec("SELECT revision, body FROM config_overrides WHERE id = 1 FOR UPDATE");
        std::int64_t revision = r.row(0).integer(0) + 1;
        t->exec("UPDATE config_overrides SET revision = $1, body = $2 WHERE id = 1",
                {revision, change(r.row(0).text(1))});
        return revision;
    });
}

// The first caller's fingerprint is stored and later ones are compared with it, so the first gets
// true. constantTimeEquals keeps the time of the comparison from telling how much of the text
// matched.
bool PostgresStore::sameSharedSecret(const std::string& name, const std::string& fingerprint) {
    return transact([&](Tx& t) {
        t->exec("INSERT INTO shared_secrets (name, fingerprint) VALUES ($1, $2) ON CONFLICT (name) DO NOTHING",
                {name, fingerprint});
        auto r = t->exec("SELECT fingerprint FROM shared_secrets WHERE name = $1", {name});
        return r.rows() > 0 && server::crypto::constantTimeEquals(r.row(0).text(0), fingerprint);
    });
}

} // namespace talvine::backend
