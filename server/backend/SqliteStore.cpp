/*
 * Keeps users, login tokens, one-time codes, orders, withdrawals, games, ratings and reports in
 * one SQLite file. The constructor checks the file and brings its schema up to date on a
 * connection of its own, then opens the pool the other methods borrow from. Money methods check
 * and write inside one write transaction, so a return before commit() leaves nothing behind. Coins
 * move as ledger rows written by addEntry; no statement here sets a user's balance. Orders,
 * withdrawals and video rewards go through firstOutcome and keepOutcome, so a repeated request can
 * get its first answer instead of being done twice.
 */
#include "backend/SqliteStore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "backend/GameRatings.h"
#include "backend/Schema.h"
#include "backend/StoreRules.h"
#include "common/Sqlite.h"
#include "protocol/Actions.h"

namespace talvine::backend {

using server::sql::Database;
using server::sql::Statement;
using server::sql::Transaction;
using Kind = server::sql::Transaction::Kind;

namespace {

using rules::kUserColumns;
using rules::readUser;

// Works on the caller's connection rather than borrowing one, so it sees rows the caller has
// written but not yet committed, as googleLogin needs for a new user.
std::optional<UserRecord> loadUser(Database& db, std::int64_t id) {
    auto s = db.prepare(std::string("SELECT ") + kUserColumns + " FROM users u WHERE u.id = ?");
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    auto u = readUser(s);
    s.run();
    return u;
}

// Writes one signed movement: a negative delta takes from the account, a positive one adds to it.
// The caller must hold the write transaction that also changes the order, withdrawal or game named
// in ref, so that the two are kept or lost together.
void addEntry(Database& db, std::int64_t userId, const char* account, std::int64_t delta, const char* kind,
              const std::string& ref, std::int64_t now) {
    // A stake paid from one account alone has a zero part for the other, and that part leaves no
    // row.
    if (delta == 0) return;
    db.prepare("INSERT INTO ledger (user_id, account, delta, kind, ref, created_at) VALUES (?, ?, ?, ?, ?, ?)")
        .bindAll(userId, std::string(account), delta, std::string(kind), ref, now)
        .run();
}

// Adds a user under a fresh referral code and returns the new id. The caller holds the write
// transaction, so the code found free below is still free at the insert.
std::int64_t insertUser(Database& db, const NewUser& u, std::int64_t now) {
    std::optional<std::int64_t> parent;
    // A referral code that belongs to nobody leaves parent empty: the user is still created, only
    // without a parent.
    if (!u.parentRCode.empty()) parent = db.scalar("SELECT id FROM users WHERE r_code = ?", u.parentRCode);
    for (int attempt = 0;; ++attempt) {
        std::string code = rules::newReferralCode();
        if (db.scalar("SELECT 1 FROM users WHERE r_code = ?", code)) {
            // Attempts count from 0, so 21 taken codes are tolerated and the 22nd throws, which
            // keeps a failing generator from looping without end.
            if (attempt > 20) throw std::runtime_error("no free referral code");
            continue;
        }
        auto s = db.prepare("INSERT INTO users (name, mobile, email, google_sub, password_hash, image, r_code, "
                            "parent_id, device, game_version, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        s.bind(1, u.name);
        // A missing number is stored as NULL, not as an empty string. NULL equals nothing in SQL,
        // so such users are not found by a lookup on mobile, even one for an empty number.
        if (u.mobile.empty())
            s.bindNull(2);
        else
            s.bind(2, u.mobile);
        s.bind(3, u.email);
        if (u.googleSub.empty())
            s.bindNull(4);
        else
            s.bind(4, u.googleSub);
        // passwordOf and resetPassword tell accounts with a password by IS NOT NULL; an empty
        // string here would count as having one.
        if (u.passwordHash.empty())
            s.bindNull(5);
        else
            s.bind(5, u.passwordHash);
        s.bind(6, u.image).bind(7, code);
        if (parent)
            s.bind(8, *parent);
        else
            s.bindNull(8);
        s.bind(9, u.device).bind(10, u.gameVersion).bind(11, now);
        s.run();
        return db.lastInsertId();
    }
}

// last_used_at starts at the creation time, so the idle limit in userByToken runs from the login
// itself.
void insertToken(Database& db, std::int64_t userId, const std::string& tokenHash, const std::string& device,
                 std::int64_t now) {
    db.prepare("INSERT INTO tokens (hash, user_id, device, created_at, last_used_at) VALUES (?, ?, ?, ?, ?)")
        .bindAll(tokenHash, userId, device, now, now)
        .run();
}

// A new password hash for the user, every token of the user revoked with it (a trigger moves the
// generation the token caches check on).
void setPassword(Database& db, std::int64_t userId, const std::string& passwordHash) {
    // Both updates belong in the caller's one transaction; otherwise the new password could be
    // stored while the old logins stay valid.
    db.prepare("UPDATE users SET password_hash = ? WHERE id = ?").bindAll(passwordHash, userId).run();
    db.prepare("UPDATE tokens SET revoked = 1 WHERE user_id = ?").bindAll(userId).run();
}

// Reads the code (of that purpose, when one is given) into row and checks it, counting a wrong try or
// deleting the code as the rules say; Unknown when there is no such code.
OtpVerify checkStoredOtp(Database& db, const std::string& recordId, const std::string& codeHash, std::int64_t now,
                         int maxAttempts, std::string_view purpose, OtpRow& row) {
    {
        auto s =
            db.prepare("SELECT id, mobile, type, data, code_hash, attempts, used, expires_at FROM otps WHERE id = ?");
        s.bind(1, recordId);
        if (!s.step()) return OtpVerify::Unknown;
        row = {s.text(0),         s.text(1),   s.text(2), s.text(3), s.text(4), static_cast<int>(s.integer(5)),
               s.integer(6) != 0, s.integer(7)};
        s.run();
    }
    // A code asked for under another purpose looks unknown and is left untouched: no try is
    // counted and it still works where it belongs.
    if (!purpose.empty() && row.type != purpose) return OtpVerify::Unknown;
    // The rules only decide; the writes follow here. Callers must commit after a refusal too, or
    // the counted try is lost and the limit on attempts never takes hold.
    auto check = rules::checkOtp(row, codeHash, now, maxAttempts);
    if (check.change == rules::OtpRowChange::CountTry)
        db.prepare("UPDATE otps SET attempts = attempts + 1 WHERE id = ?").bindAll(recordId).run();
    else if (check.change != rules::OtpRowChange::Keep)
        db.prepare("DELETE FROM otps WHERE id = ?").bindAll(recordId).run();
    return check.answer;
}

// Counts the sends of the past hour against four limits, in the order number, device, address,
// total, and answers with the first one that is full. With perNumber at 5, five recent sends to a
// number give NumberFull and the sixth is refused.
OtpQuota quotaOf(Database& db, const std::string& mobile, const OtpAsker& asker, const OtpLimits& limits,
                 std::int64_t now) {
    // A send made exactly 3600 seconds ago no longer counts, in step with createOtp, which deletes
    // rows at or before that moment.
    const std::int64_t since = now - 3600;
    if (db.scalar("SELECT COUNT(*) FROM otp_sends WHERE mobile = ? AND created_at > ?", mobile, since).value_or(0) >=
        limits.perNumber)
        return OtpQuota::NumberFull;
    // An empty device, like an empty address below, skips its limit; otherwise all askers who sent
    // none would share one count.
    if (!asker.device.empty() &&
        db.scalar("SELECT COUNT(*) FROM otp_sends WHERE device = ? AND created_at > ?", asker.device, since)
                .value_or(0) >= limits.perDevice)
        return OtpQuota::DeviceFull;
    if (!asker.address.empty() &&
        db.scalar("SELECT COUNT(*) FROM otp_sends WHERE address = ? AND created_at > ?", asker.address, since)
                .value_or(0) >= limits.perAddress)
        return OtpQuota::AddressFull;
    if (db.scalar("SELECT COUNT(*) FROM otp_sends WHERE created_at > ?", since).value_or(0) >= limits.total)
        return OtpQuota::TotalFull;
    return OtpQuota::Open;
}

// The outcome the key's first request had (inside the caller's write transaction); nullopt: do it now.
std::optional<std::string> firstOutcome(Database& db, std::int64_t userId, const RequestKey& key) {
    // A request without a key is not tracked, so each repeat of it is carried out anew.
    if (key.key.empty()) return std::nullopt;
    auto s =
        db.prepare("SELECT fingerprint, outcome, created_at FROM request_keys WHERE user_id = ? AND request_key = ?");
    s.bindAll(userId, key.key);
    std::optional<rules::KeptKey> kept;
    if (s.step()) kept = rules::KeptKey{s.text(0), s.text(1), s.integer(2)};
    s.run();
    // kept is empty when the user has not used this key. Otherwise the rules compare the kept row
    // with the request and decide whether the old outcome stands.
    return rules::repeatedOutcome(key, kept);
}

// Keeps the key with what its request did, in the transaction that did it.
void keepOutcome(Database& db, std::int64_t userId, const RequestKey& key, const std::string& outcome,
                 std::int64_t now) {
    if (key.key.empty()) return;
    // REPLACE overwrites a row that firstOutcome found but chose not to answer from, where a plain
    // insert could fail on the duplicate key.
    db.prepare("INSERT OR REPLACE INTO request_keys (user_id, request_key, fingerprint, outcome, created_at) "
               "VALUES (?, ?, ?, ?, ?)")
        .bindAll(userId, key.key, key.fingerprint, outcome, now)
        .run();
}

// Seat order matters to callers: rateGame lines up its list of stats with this one. Clearing first
// lets the same GameRow be filled again.
void loadPlayers(Database& db, GameRow& g) {
    auto s =
        db.prepare("SELECT user_id, name, from_deposit, from_coin FROM game_players WHERE game_id = ? ORDER BY seat");
    s.bind(1, g.gameId);
    g.players.clear();
    while (s.step()) g.players.push_back({s.integer(0), s.text(1), s.integer(2), s.integer(3)});
}

std::optional<GameRow> loadGame(Database& db, const std::string& gameId) {
    // COALESCE covers the columns that are NULL while a game runs: the winner reads as 0, and the
    // date is the start until there is a finish time. A game without a winner keeps 0 after it
    // ends.
    auto s = db.prepare("SELECT id, room_id, stake, status, COALESCE(winner_id, 0), winning_amount, commission, "
                        "COALESCE(finished_at, started_at) FROM games WHERE id = ?");
    s.bind(1, gameId);
    if (!s.step()) return std::nullopt;
    GameRow g{s.text(0),    s.text(1),    s.integer(2), s.text(3), s.integer(4),
              s.integer(5), s.integer(6), s.integer(7), {}};
    s.run();
    loadPlayers(db, g);
    return g;
}

PlayerStats loadStats(Database& db, std::int64_t userId) {
    auto s = db.prepare(std::string("SELECT ") + rules::kStatsColumns + " FROM player_stats WHERE user_id = ?");
    s.bind(1, userId);
    // A player without a stats row gets a default PlayerStats, so nothing has to be created before
    // the first rated game.
    if (!s.step()) return {};
    auto stats = rules::readStats(s, 0);
    s.run();
    return stats;
}

// The join is there only for the seat, so the ratings come in the same order as the game's
// players. A game that was not rated gives an empty list.
std::vector<RatingChange> loadRatings(Database& db, const std::string& gameId) {
    auto s = db.prepare("SELECT r.user_id, r.rating, r.rating_change FROM game_ratings r JOIN game_players p "
                        "ON p.game_id = r.game_id AND p.user_id = r.user_id WHERE r.game_id = ? ORDER BY p.seat");
    s.bind(1, gameId);
    std::vector<RatingChange> out;
    while (s.step()) out.push_back({s.integer(0), s.integer(1), s.integer(2)});
    return out;
}

// The players' new ratings and records, what the game did to them, and the winner's week.
void rateGame(Database& db, const GameRow& g, const std::string& status, std::int64_t winnerId, std::int64_t winning,
              double tau, std::int64_t now) {
    // Everyone's stats are read before any are written. Otherwise the second player would be rated
    // against an opponent whose rating this very game had already moved.
    std::vector<PlayerStats> before;
    for (const auto& p : g.players) before.push_back(loadStats(db, p.userId));
    for (const auto& r : rules::rateGame(g, status, winnerId, winning, before, tau)) {
        const PlayerStats& a = r.after;
        // Inserts a row at the player's first rated game and overwrites it later. The rules return
        // full new totals, so the update sets each column instead of adding to it.
        db.prepare("INSERT INTO player_stats (user_id, rating, deviation, volatility, games, wins, losses, draws, "
                   "streak, longest_streak, coins_won, rated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                   "ON CONFLICT (user_id) DO UPDATE SET rating = excluded.rating, deviation = excluded.deviation, "
                   "volatility = excluded.volatility, games = excluded.games, wins = excluded.wins, "
                   "losses = excluded.losses, draws = excluded.draws, streak = excluded.streak, "
                   "longest_streak = excluded.longest_streak, coins_won = excluded.coins_won, "
                   "rated_at = excluded.rated_at")
            .bindAll(r.userId, a.rating, a.deviation, a.volatility, a.games, a.wins, a.losses, a.draws, a.streak,
                     a.longestStreak, a.coinsWon, now)
            .run();
        db.prepare("INSERT INTO game_ratings (game_id, user_id, rating, rating_change) VALUES (?, ?, ?, ?)")
            .bindAll(g.gameId, r.userId, r.change.rating, r.change.change)
            .run();
    }
    // Unlike the stats, the weekly coins add up: wins of 90 and 60 in the same week leave one row
    // with 150. Without a winning amount no row is written, so a player enters the weekly board
    // only by winning coins.
    if (winning > 0)
        db.prepare("INSERT INTO week_wins (week_start, user_id, coins) VALUES (?, ?, ?) "
                   "ON CONFLICT (week_start, user_id) DO UPDATE SET coins = coins + excluded.coins")
            .bindAll(rules::weekStart(now), winnerId, winning)
            .run();
}

} // namespace

// The version is the number of migrations: the one at index v takes a file from version v to v +
// 1. Adding one at the end of the list is what raises the version.
int SqliteStore::schemaVersion() {
    return static_cast<int>(sqliteMigrations().size());
}

namespace {

// Marks a file as ours in its header ("TVLN"), so that another program's database is never taken.
constexpr std::int64_t kApplicationId = 0x54564C4E;

// The tables our schema has at that version (run on a database in memory).
std::vector<std::string> tablesAtVersion(int version) {
    // Replays the first migrations on a scratch database, so the expected table list always
    // follows from the migrations and needs no second copy to maintain.
    Database db(":memory:");
    for (int v = 0; v < version; ++v) db.exec(std::string(sqliteMigrations()[static_cast<std::size_t>(v)]));
    return server::sql::tableNames(db);
}

// Whether the file is ours (or new). Files made before the mark was written have none: they are known
// by holding exactly the tables of their version. Anything else is another program's, and it is left as
// it is.
void checkOwnFile(const std::string& path) {
    const auto marks = server::sql::readFileMarks(path);
    if (marks.applicationId == kApplicationId) return;
    const std::string keep = ": the service leaves it as it is; give the service a data folder of its own, or "
                             "restore its talvine.db from a backup";
    // A mark that is set but differs from ours settles the matter without looking at the tables.
    if (marks.applicationId != 0)
        throw std::runtime_error("the database " + path + " belongs to another program (application id " +
                                 std::to_string(marks.applicationId) + ")" + keep);
    if (marks.tables.empty() && marks.userVersion == 0) return; // a new database, nothing in it yet
    // The range is tested first, and || stops there when it fails. That keeps tablesAtVersion from
    // reading past the end of the migrations for a version this program does not know.
    if (marks.userVersion < 1 || marks.userVersion > SqliteStore::schemaVersion() ||
        marks.tables != tablesAtVersion(marks.userVersion))
        throw std::runtime_error("the database " + path + " is another program's (its tables are not this service's)" +
                                 keep);
}

} // namespace

// Checks the file before SQLite opens it for use, then its integrity, mark and schema, and only
// then creates the pool. A failure at any stage throws, so no store exists over a file that did
// not pass. A path with no file skips the first checks and becomes a new database.
SqliteStore::SqliteStore(const std::string& path, std::size_t connections, bool integrityCheck) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        auto size = std::filesystem::file_size(path, ec);
        // SQLite takes a 0-byte file for a new database, so without this check a truncated file
        // would quietly turn into an empty service with no users.
        if (!ec && size == 0)
            throw std::runtime_error("the database " + path +
                                     " is empty (0 bytes), not a database: restore it from a backup, or move it away "
                                     "to start with a new one");
        std::ifstream in(path, std::ios::binary);
        char header[16] = {};
        in.read(header, sizeof header);
        // The text has 15 characters, and the 16th byte compared is its terminating zero, which is
        // part of the SQLite header. A file shorter than 16 bytes already fails on gcount().
        if (in.gcount() != sizeof header || std::memcmp(header, "SQLite format 3", 16) != 0)
            throw std::runtime_error("the file " + path + " is not a SQLite database: restore it from a backup");
        checkOwnFile(path);
    }
    {
        // This connection lives only in the inner block, so it is closed before the pool opens its
        // own.
        Database db(path);
        if (integrityCheck) {
            // The first line is the verdict; a page damaged badly enough ends the check with an error.
            std::string verdict;
            try {
                auto s = db.prepare("PRAGMA quick_check");
                verdict = s.step() ? s.text(0) : std::string("no answer");
                // A good verdict is the only row, and run() finishes the statement. With any other
                // verdict the remaining rows are not needed, as the constructor throws below.
                if (verdict == "ok") s.run();
            } catch (const server::sql::Error& e) {
                verdict = e.what();
            }
            if (verdict != "ok")
                throw std::runtime_error("the database " + path + " failed its integrity check (" + verdict +
                                         "): restore it from a backup");
        }
        // Reached only by a new file or one checkOwnFile knew by its tables. Once marked, it is
        // recognised by the mark alone at the next start.
        if (db.scalar("PRAGMA application_id") != kApplicationId) {
            Transaction t(db, Kind::Write);
            db.exec("PRAGMA application_id=" + std::to_string(kApplicationId));
            t.commit();
        }
        int have = db.userVersion();
        // An older program cannot know what later migrations changed, so it refuses before writing
        // any rows of its own.
        if (have > schemaVersion())
            throw std::runtime_error("the database was written by a newer version (schema " + std::to_string(have) +
                                     ")");
        // Each migration commits together with its version number, so an interrupted start stops
        // between two versions and the next start goes on from there. A file at version 3 with 5
        // migrations runs indexes 3 and 4 and ends at 5; an up-to-date file runs none.
        for (int v = have; v < schemaVersion(); ++v) {
            Transaction t(db, Kind::Write);
            db.exec(std::string(sqliteMigrations()[static_cast<std::size_t>(v)]));
            db.setUserVersion(v + 1);
            t.commit();
        }
    }
    // A count of 0 is raised to 1, since each method that reads or writes tables has to borrow a
    // connection.
    pool_ = std::make_unique<server::sql::Pool>(path, std::max<std::size_t>(1, connections));
}

SqliteStore::~SqliteStore() = default;

bool SqliteStore::mobileRegistered(const std::string& mobile) {
    auto db = pool_->acquire();
    return db->scalar("SELECT 1 FROM users WHERE mobile = ?", mobile).has_value();
}

// An unknown number and an account without a password, such as one made by Google login, both give
// nullopt, so the caller cannot tell them apart from this answer.
std::optional<std::pair<std::int64_t, std::string>> SqliteStore::passwordOf(const std::string& mobile) {
    auto db = pool_->acquire();
    auto s = db->prepare("SELECT id, password_hash FROM users WHERE mobile = ? AND password_hash IS NOT NULL");
    s.bind(1, mobile);
    if (!s.step()) return std::nullopt;
    std::pair<std::int64_t, std::string> r{s.integer(0), s.text(1)};
    s.run();
    return r;
}

// The user is loaded inside the write transaction, so a token is never written for an id that does
// not exist, and the caller gets the record without a second call.
std::optional<UserRecord> SqliteStore::issueToken(std::int64_t userId, const std::string& tokenHash,
                                                  const std::string& device, std::int64_t now) {
    auto db = pool_->acquire();
    Transaction t(*db, Kind::Write);
    auto u = loadUser(*db, userId);
    if (!u) return std::nullopt;
    insertToken(*db, userId, tokenHash, device, now);
    t.commit();
    return u;
}

// Finds the user of a token in two steps. A cached token still costs one read of the user row,
// whose token_generation must equal the cached one; if it moved, the entry is dropped and the
// tokens table decides. Unknown, revoked and idle tokens all give nullopt and are not cached.
std::optional<UserRecord> SqliteStore::userByToken(const std::string& tokenHash, std::int64_t now,
                                                   std::int64_t idleSeconds) {
    auto db = pool_->acquire();
    if (const auto known = tokens_.find(tokenHash, now, idleSeconds)) {
        static const std::string byId =
            std::string("SELECT ") + kUserColumns + ", u.token_generation FROM users u WHERE u.id = ?";
        std::optional<UserRecord> u;
        {
            auto s = db->prepare(byId);
            s.bind(1, known->userId);
            // Index 8 is the first column after kUserColumns, so that list must stay at eight
            // columns. Adding one shifts this index and also the 8 and 9 read from the byToken
            // query.
            if (s.step() && s.integer(8) == known->generation) u = readUser(s);
            s.run();
        }
        if (u) return u;
        tokens_.forget(tokenHash); // the user's tokens changed: ask the tokens table
    }
    static const std::string byToken = std::string("SELECT ") + kUserColumns +
                                       ", t.last_used_at, u.token_generation FROM tokens t JOIN users u ON "
                                       "u.id = t.user_id WHERE t.hash = ? AND t.revoked = 0 AND t.last_used_at > ?";
    std::optional<UserRecord> u;
    TokenCache::Entry entry;
    {
        auto s = db->prepare(byToken);
        s.bindAll(tokenHash, now - idleSeconds);
        if (!s.step()) return std::nullopt;
        u = readUser(s);
        // The columns are taken out of query order: 9 is the generation and 8 the last use, as the
        // entry lists the generation first.
        entry = {u->id, s.integer(9), s.integer(8)};
        s.run();
    }
    // The last use is stored only when the rules call it due, so other lookups need no write
    // transaction. The SELECT above has already finished in its own block before the write begins.
    if (rules::lastUseDue(entry.lastUsedAt, now, idleSeconds)) {
        Transaction t(*db, Kind::Write);
        db->prepare("UPDATE tokens SET last_used_at = ? WHERE hash = ?").bindAll(now, tokenHash).run();
        t.commit();
        // Keeps the cached entry equal to the row just written.
        entry.lastUsedAt = now;
    }
    tokens_.remember(tokenHash, entry);
    return u;
}

bool SqliteStore::deviceKnown(std::int64_t userId, const std::string& device) {
    // Logins that sent no device name are stored with an empty one; without this test they would
    // all pass for the same known device.
    if (device.empty()) return false;
    auto db = pool_->acquire();
    // Revoked tokens count as well, so a device stays known after a password change has ended its
    // logins.
    return db->scalar("SELECT 1 FROM tokens WHERE user_id = ? AND device = ? LIMIT 1", userId, device).has_value();
}

std::optional<UserRecord> SqliteStore::userById(std::int64_t id) {
    auto db = pool_->acquire();
    return loadUser(*db, id);
}

// Revokes all of the user's tokens, including the one the request came with, so the caller has to
// issue a new token if the user is to stay logged in.
void SqliteStore::changePassword(std::int64_t userId, const std::string& passwordHash) {
    auto db = pool_->acquire();
    Transaction t(*db, Kind::Write);
    setPassword(*db, userId, passwordHash);
    t.commit();
}

// Logs in an existing Google account or creates it, with the token, in one transaction. For an
// existing account only the email is refreshed; the name and image in the argument are ignored, so
// a profile the player edited is kept.
UserRecord SqliteStore::googleLogin(const NewUser& user, const std::string& tokenHash, std::int64_t now) {
    auto db = pool_->acquire();
    Transaction t(*db, Kind::Write);
    // 0 stands for no such account.
    std::int64_t id = db->scalar("SELECT id FROM users WHERE google_sub = ?", user.googleSub).value_or(0);
    if (id == 0)
        id = insertUser(*db, user, now);
    else
        db->prepare("UPDATE users SET email = ? WHERE id = ?").bindAll(user.email, id).run();
    insertToken(*db, id, tokenHash, user.device, now);
    auto u = loadUser(*db, id);
    t.commit();
    // The row was found or inserted in this same transaction, so the load cannot come back empty.
    return *u;
}

// Only tells how things stand now and reserves nothing. createOtp counts again inside its write
// transaction, and that answer is the one that binds.
OtpQuota SqliteStore::otpQuota(const std::string& mobile, const OtpAsker& asker, const OtpLimits& limits,
                               std::int64_t now) {
    auto db = pool_->acquire();
    return quotaOf(*db, mobile, asker, limits, now);
}

// Clears out old rows, checks the quota, then stores the code and the record of its sending
// together. Counting and inserting in one write transaction keeps two requests at the same moment
// from both taking the last free place.
OtpQuota SqliteStore::createOtp(const NewOtp& otp, const OtpAsker& asker, const OtpLimits& limits, std::int64_t now) {
    auto db = pool_->acquire();
    Transaction t(*db, Kind::Write);
    db->prepare("DELETE FROM otp_sends WHERE created_at <= ?").bindAll(now - 3600).run();
    db->prepare("DELETE FROM otps WHERE expires_at <= ?").bindAll(now).run();
    if (auto q = quotaOf(*db, otp.mobile, asker, limits, now); q != OtpQuota::Open) {
        // Commits although the code is refused, so the clean-up above is kept.
        t.commit();
        return q;
    }
    // A new code replaces the number's earlier ones of the same purpose.
    db->prepare("DELETE FROM otps WHERE mobile = ? AND type = ?").bindAll(otp.mobile, otp.type).run();
    db->prepare("INSERT INTO otps (id, mobile, type, code_hash, description, paytm, data, created_at, expires_at) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bindAll(otp.id, otp.mobile, otp.type, otp.codeHash, otp.description, otp.paytm, otp.data, now, otp.expiresAt)
        .run();
    // Sends are recorded apart from the codes. A code that is replaced, used up or deleted still
    // counts toward the hourly limits.
    db->prepare("INSERT INTO otp_sends (mobile, device, address, created_at) VALUES (?, ?, ?, ?)")
        .bindAll(otp.mobile, asker.device, asker.address, now)
        .run();
    t.commit();
    return OtpQuota::Open;
}

// Checks a code and, for a sign-up, creates the account in the same transaction. makeUser runs
// while that transaction is open, so it should be quick and must not write through the store:
// SQLite allows one writer at a time, and that write would wait for this one.
OtpVerify SqliteStore::verifyOtp(const std::string& recordId, const std::string& codeHash, std::int64_t now,
                                 int maxAttempts, const std::function<std::optional<NewUser>(const OtpRow&)>& makeUser,
                                 std::int64_t* createdUserId) {
    auto db = pool_->acquire();
    Transaction t(*db, Kind::Write);
    OtpRow row;
    // The empty purpose accepts a code of any type; the type is looked at only after the code has
    // passed.
    const OtpVerify answer = checkStoredOtp(*db, recordId, codeHash, now, maxAttempts, {}, row);
    if (answer != OtpVerify::Accepted) {
        // Keeps the counted try or the deletion that checkStoredOtp made. Returning without a
        // commit would give the caller endless tries.
        t.commit();
        return answer;
    }
    if (row.type == protocol::otp::SignUp) {
        auto user = makeUser(row);
        if (!user) {
            t.commit();
            return OtpVerify::RecordInvalid;
        }
        // The number may have been registered after the code was sent, so it is tested again right
        // before the insert, where no other writer can slip in.
        if (db->scalar("SELECT 1 FROM users WHERE mobile = ?", user->mobile)) {
            t.commit();
            return OtpVerify::AlreadyRegistered;
        }
        std::int64_t id = insertUser(*db, *user, now);
        if (createdUserId) *createdUserId = id;
    }
    t.commit();
    return OtpVerify::Accepted;
}

// Serves two steps of a reset. Without a new hash it only checks the code and changes nothing
// beyond what that check does. With one, it also deletes the code, sets the password and revokes
// the user's tokens.
OtpVerify SqliteStore::resetPassword(const std::string& recordId, const std::string& codeHash, std::int64_t now,
                                     int maxAttempts, const std::optional<std::string>& newPasswordHash,
                                     std::string* mobile) {
    auto db = pool_->acquire();
    Transaction t(*db, Kind::Write);
    OtpRow row;
    OtpVerify answer = checkStoredOtp(*db, recordId, codeHash, now, maxAttempts, protocol::otp::ResetPassword, row);
    if (answer == OtpVerify::Accepted && newPasswordHash) {
        // Deleted before the account is looked up, so the code is spent even when the answer
        // becomes RecordInvalid.
        db->prepare("DELETE FROM otps WHERE id = ?").bindAll(recordId).run();
        // Only accounts that already have a password can be reset. One made by Google login gets
        // RecordInvalid rather than a first password.
        auto userId = db->scalar("SELECT id FROM users WHERE mobile = ? AND password_hash IS NOT NULL", row.mobile);
        if (userId)
            setPassword(*db, *userId, *newPasswordHash);
        else
            answer = OtpVerify::RecordInvalid;
        // Set once the code is accepted along with a new hash, even if no account was found;
        // otherwise the caller's string is left alone.
        if (mobile) *mobile = row.mobile;
    }
    t.commit();
    return answer;
}

// One transaction for the whole batch means one commit instead of one per row, and the rows are
// stored all or none.
void SqliteStore::addUsage(const std::vector<UsageRow>& rows) {
    auto db = pool_->acquire();
    Transaction t(*db, Kind::Write);
    for (const auto& r : rows)
        db->prepare("INSERT INTO usage_log (device, action, game_version, created_at) VALUES (?, ?, ?, ?)")
            .bindAll(r.device, r.action, r.gameVersion, r.at)
            .run();
    t.commit();
}

// Returns the id that counts, which for a repeated request may be that of the first order and not
// the orderId passed in. Callers must go on with the returned value.
std::string SqliteStore::createOrder(const std::string& orderId, std::int64_t userId, std::int64_t coin,
                                     const std::string& provider, std::int64_t now, const RequestKey& key) {
    auto db = pool_->acquire();
    Transaction t(*db, Kind::Write);
    if (auto first = firstOutcome(*db, userId, key)) return *first;
    db->prepare("INSERT INTO orders (id, user_id, coin, provider, created_at) VALUES (?, ?, ?, ?, ?)")
        .bindAll(orderId, userId, coin, provider, now)
        .run();
    keepOutcome(*db, userId, key, orderId, now);
    t.commit();
    return orderId;
}

std::optional<Order> SqliteStore::order(const std::string& orderId) {
    auto db = pool_->acquire();
    auto s = db->prepare("SELECT o.id, o.user_id, u.name, o.coin, o.status, o.created_at FROM orders o "
                         "JOIN users u ON u.id = o.user_id WHERE o.id = ?");
    s.bind(1, orderId);
    if (!s.step()) return std::nullopt;
    Order o{s.text(0), s.integer(1), s.text(2), s.integer(3), rules::orderStatus(s.integer(4)), s.integer(5)};
    s.run();
    return o;
}

// Marks the order paid and credits the coins in one transaction, so there is never one without the
// other. The user and the amount come from the stored order, not from the caller.
OrderChange SqliteStore::completeOrder(const std::string& orderId, const std::string& providerRef, std::int64_t now,
                                       bool evenIfCancelled) {
    auto db = pool_->acquire();
    Transaction t(*db, Kind::Write);
    auto s = db->prepare("SELECT user_id, coin, status, closed_by FROM orders WHERE id = ?");
    s.bind(1, orderId);
    if (!s.step()) return OrderChange::NotFound;
    std::int64_t userId = s.integer(0), coin = s.integer(1);
    // closed_by and evenIfCancelled go to the rules together, since a payment may arrive for an
    // order that has been closed meanwhile. Only Done goes on to the credit; other answers return
    // with nothing written.
    const auto change = rules::completing(rules::orderStatus(s.integer(2)), s.text(3), evenIfCancelled);
    s.run();
    if (change != OrderChange::Done) return change;
    // closed_by is emptied, so an order paid after being cancelled no longer names who closed it.
    db->prepare("UPDATE orders SET status = ?, provider_ref = ?, closed_at = ?, closed_by = '' WHERE id = ?")
        .bindAll(rules::stored(OrderStatus::Paid), providerRef, now, orderId)
        .run();
    addEntry(*db, userId, "deposit", coin, "deposit", "order:" + orderId, now);
    t.commit();
    return OrderChange::Done;
}

// No ledger entry is needed: coins are credited only by completeOrder, so an open order has moved
// nothing that would have to be returned.
OrderChange SqliteStore::cancelOrder(const std::string& orderId, std::int64_t now, OrderCloser by) {
    auto db = pool_->acquire();
    Transaction t(*db, Kind::Write);
    auto s = db->prepare("SELECT status FROM orders WHERE id = ?");
    s.bind(1, orderId);
    if (!s.step()) return OrderChange::NotFound;
    const auto change = rules::cancelling(rules::orderStatus(s.integer(0)));
    s.run();
    if (change != OrderChange::Done) return change;
    db->prepare("UPDATE orders SET status = ?, closed_at = ?, closed_by = ? WHERE id = ?")
        .bindAll(rules::stored(OrderStatus::Closed), now, rules::closedBy(by), orderId)
        .run();
    t.commit();
    return OrderChange::Done;
}

std::optional<std::int64_t> SqliteStore::requestWithdrawal(std::int64_t userId, std::int64_t amount,
                                                           const std::string& mobile, int transferType,
                                                           std::int64_t now, const RequestKey& key) {
    auto db = pool_->acquire();
    Transaction t(*db, Kind::Write);
    // The outcome was kept as the withdrawal's id in decimal text, which stoll turns back into the
    // number.
    if (auto first = firstOutcome(*db, userId, key)) return std::stoll(*first);
    auto u = loadUser(*db, userId);
    // Only the coin account counts; deposited coins can be staked but not withdrawn. The refusal
    // is not kept under the key, so the same request can succeed later when the balance allows it.
    if (!u || u->coin < amount) return std::nullopt;
    db->prepare("INSERT INTO withdrawals (user_id, amount, mobile, transfer_type, created_at) VALUES (?, ?, ?, ?, ?)")
        .bindAll(userId, amount, mobile, transferType, now)
        .run();
    std::int64_t id = db->lastInsertId();
    // The coins leave the account at the request, so they cannot be staked or requested again
    // while it waits. A request for 300 writes -300 now; paying it writes nothing more, and
    // refusing it writes +300.
    addEntry(*db, userId, "coin", -amount, "withdrawal_hold", "withdrawal:" + std::to_string(id), now);
    keepOutcome(*db, userId, key, std::to_string(id), now);
    t.commit();
    return id;
}

using rules::kWithdrawalColumns;
using rules::readWithdrawal;

std::vector<Withdrawal> SqliteStore::withdrawals(std::optional<WithdrawalStatus> status) {
    auto db = pool_->acquire();
    std::vector<Withdrawal> out;
    auto s = db->prepare(std::string("SELECT ") + kWithdrawalColumns +
                         " FROM withdrawals WHERE ? < 0 OR status = ? ORDER BY id");
    // The same rule as in withdrawalsPage: -1 switches the status filter off.
    const int wanted = status ? rules::stored(*status) : -1;
    s.bindAll(wanted, wanted);
    while (s.step()) out.push_back(readWithdrawal(s));
    return out;
}

// Closes a withdrawal as paid or refused. The status is read and changed in one write transaction,
// so two operators settling the same one cannot both pass the check.
WithdrawalChange SqliteStore::settleWithdrawal(std::int64_t id, bool paid, std::int64_t now) {
    auto db = pool_->acquire();
    Transaction t(*db, Kind::Write);
    auto s = db->prepare("SELECT user_id, amount, status FROM withdrawals WHERE id = ?");
    s.bind(1, id);
    if (!s.step()) return WithdrawalChange::NotFound;
    std::int64_t userId = s.integer(0), amount = s.integer(1);
    const auto change = rules::settling(rules::withdrawalStatus(s.integer(2)));
    s.run();
    if (change != WithdrawalChange::Done) return change;
    db->prepare("UPDATE withdrawals SET status = ?, settled_at = ? WHERE id = ?")
        .bindAll(rules::stored(rules::settledAs(paid)), now, id)
        .run();
    // A payment needs no entry because requestWithdrawal already took the coins; a refusal puts
    // the same amount back.
    if (!paid) addEntry(*db, userId, "coin", amount, "withdrawal_refund", "withdrawal:" + std::to_string(id), now);
    t.commit();
    return WithdrawalChange::Done;
}

std::optional<std::int64_t> SqliteStore::grantVideoReward(std::int64_t userId, std::int64_t amount, bool toDeposit,
                                                          std::int64_t dayStart, int cap, std::int64_t now,
                                                          const RequestKey& key) {
    auto db = pool_->acquire();
    Transaction t(*db, Kind::Write);
    // Comes before the cap, so repeating the request that earned the day's last reward returns
    // that reward and not a refusal.
    if (auto first = firstOutcome(*db, userId, key)) return std::stoll(*first);
    // Counts from the dayStart the caller gives, which therefore defines the day. With a cap of 5,
    // the sixth request gets nullopt. COUNT returns a row even for no rewards, so the value can be
    // read directly.
    if (*db->scalar("SELECT COUNT(*) FROM video_rewards WHERE user_id = ? AND created_at >= ?", userId, dayStart) >=
        cap)
        return std::nullopt;
    db->prepare("INSERT INTO video_rewards (user_id, amount, created_at) VALUES (?, ?, ?)")
        .bindAll(userId, amount, now)
        .run();
    // The arguments are evaluated before addEntry inserts its own row, so lastInsertId() still
    // names the video reward.
    addEntry(*db, userId, toDeposit ? "deposit" : "coin", amount, "video_reward",
             "video:" + std::to_string(db->lastInsertId()), now);
    keepOutcome(*db, userId, key, std::to_string(amount), now);
    t.commit();
    return amount;
}

// Once its key is gone, a repeated request is carried out as a new one, so before must lie further
// back than the time in which clients may still retry.
void SqliteStore::pruneRequestKeys(std::int64_t before) {
    auto db = pool_->acquire();
    Transaction t(*db, Kind::Write);
    db->prepare("DELETE FROM request_keys WHERE created_at <= ?").bindAll(before).run();
    t.commit();
}

std::vector<PaymentRow> SqliteStore::payments(std::int64_t userId, int limit) {
    auto db = pool_->acquire();
    std::vector<PaymentRow> out;
    // Order ids are text and say nothing about time, so rowid puts orders made in the same second
    // in the order they were added.
    auto s = db->prepare("SELECT id, coin, status, created_at, closed_by FROM orders WHERE user_id = ? "
                         "ORDER BY created_at DESC, rowid DESC LIMIT ?");
    s.bindAll(userId, limit);
    while (s.step())
        out.push_back({s.text(0), s.integer(1), rules::orderStatus(s.integer(2)), s.integer(3), s.text(4)});
    return out;
}

std::vector<Withdrawal> SqliteStore::withdrawalsOf(std::int64_t userId, int limit) {
    auto db = pool_->acquire();
    std::vector<Withdrawal> out;
    auto s = db->prepare(std::string("SELECT ") + kWithdrawalColumns +
                         " FROM withdrawals WHERE user_id = ? ORDER BY created_at DESC, id DESC LIMIT ?");
    s.bindAll(userId, limit);
    while (s.step()) out.push_back(readWithdrawal(s));
    return out;
}

// Collects the ids of the latest finished games first and then loads each in full. The read
// transaction keeps all these queries on one snapshot, so a game cannot change between the list
// and its load.
std::vector<GameRow> SqliteStore::gamesOf(std::int64_t userId, int limit) {
    auto db = pool_->acquire();
    Transaction t(*db, Kind::Read);
    std::vector<std::string> ids;
    {
        auto s = db->prepare("SELECT g.id FROM games g JOIN game_players p ON p.game_id = g.id "
                             "WHERE p.user_id = ? AND g.status <> 'running' "
                             "ORDER BY g.finished_at DESC, g.rowid DESC LIMIT ?");
        s.bindAll(userId, limit);
        while (s.step()) ids.push_back(s.text(0));
    }
    std::vector<GameRow> out;
    for (const auto& id : ids)
        if (auto g = loadGame(*db, id)) out.push_back(std::move(*g));
    t.commit();
    return out;
}

// Takes the stakes and records the game in one transaction, so either all players have paid or
// none has. The game id doubles as the repeat key: a second call with the same details gets
// AlreadyStarted and charges nobody again.
GameStart SqliteStore::startGame(const std::string& gameId, const std::string& roomId, std::int64_t stake,
                                 const std::vector<std::int64_t>& players, std::int64_t now, GameRow* out,
                                 std::vector<std::int64_t>* refused) {
    auto db = pool_->acquire();
    Transaction t(*db, Kind::Write);
    if (auto existing = loadGame(*db, gameId)) {
        // Filled on a conflict too, so the caller can see which game holds the id.
        if (out) *out = *existing;
        return rules::sameStart(*existing, roomId, stake, players) ? GameStart::AlreadyStarted : GameStart::Conflict;
    }
    std::vector<UserRecord> users;
    bool unknown = false;
    // Goes through all the players before anything is written, so refused can list each one who
    // stands in the way and not just the first.
    for (auto id : players) {
        auto u = loadUser(*db, id);
        if (!u) {
            unknown = true;
            if (refused) refused->push_back(id);
        } else if (u->coin + u->depositCoin < stake) {
            if (refused) refused->push_back(id);
        }
        if (u) users.push_back(*u);
    }
    // An unknown player outranks one who cannot pay, and refused may then hold ids of both kinds.
    if (unknown) return GameStart::UnknownPlayer;
    if (refused && !refused->empty()) return GameStart::CannotPay;
    db->prepare("INSERT INTO games (id, room_id, stake, status, started_at) VALUES (?, ?, ?, 'running', ?)")
        .bindAll(gameId, roomId, stake, now)
        .run();
    // Seats are numbered from 0 in the order of the players argument, which users keeps.
    int seat = 0;
    for (const auto& u : users) {
        // Both parts are stored with the player, so a refund can return each to the account it
        // came from. If a stake of 100 splits into 30 from deposit and 70 from coin, the ledger
        // gets -30 and -70 here, and finishGame gives back +30 and +70 when nobody wins.
        auto [fromDeposit, fromCoin] = rules::stakeSplit(u.depositCoin, stake);
        addEntry(*db, u.id, "deposit", -fromDeposit, "game_stake", "game:" + gameId, now);
        addEntry(*db, u.id, "coin", -fromCoin, "game_stake", "game:" + gameId, now);
        db->prepare("INSERT INTO game_players (game_id, user_id, seat, name, from_deposit, from_coin) "
                    "VALUES (?, ?, ?, ?, ?, ?)")
            .bindAll(gameId, u.id, seat++, u.name, fromDeposit, fromCoin)
            .run();
    }
    auto g = loadGame(*db, gameId);
    t.commit();
    // Handed out only after the commit, so the caller never holds a started game that was not
    // stored.
    if (out) *out = *g;
    return GameStart::Started;
}

// Pays out or refunds, closes the game and updates the ratings in one transaction. The running
// status is the guard: it is read and changed under the same write transaction, so a game pays out
// once however often the call is repeated.
GameFinish SqliteStore::finishGame(const std::string& gameId, const std::string& result, std::int64_t winnerId,
                                   int commissionPercent, double ratingTau, std::int64_t now, GameRow* out) {
    auto db = pool_->acquire();
    Transaction t(*db, Kind::Write);
    auto g = loadGame(*db, gameId);
    if (!g) return GameFinish::NotFound;
    std::string status = rules::finishStatus(result);
    if (g->status != "running") {
        if (out) {
            *out = *g;
            out->ratings = loadRatings(*db, gameId);
        }
        // The same result again is a harmless repeat, a different one a conflict. In both cases
        // out carries the stored result and its ratings, and nothing changes.
        return rules::sameFinish(*g, status, winnerId) ? GameFinish::AlreadyFinished : GameFinish::Conflict;
    }
    std::int64_t commission = 0, winning = 0;
    if (status == "won") {
        // Tested before the first write, so a wrong winner leaves the game running and a corrected
        // call can still finish it.
        if (!rules::isPlayer(*g, winnerId)) return GameFinish::NotAPlayer;
        auto settled = rules::settleWin(*g, commissionPercent);
        commission = settled.commission;
        winning = settled.winning;
        // The whole winning goes to coin, whichever accounts the stakes came from, so staked
        // deposits become withdrawable for the winner.
        addEntry(*db, winnerId, "coin", winning, "game_win", "game:" + gameId, now);
    } else {
        // Any status other than won returns the stakes in full, without commission.
        for (const auto& p : g->players) {
            addEntry(*db, p.userId, "deposit", p.fromDeposit, "game_refund", "game:" + gameId, now);
            addEntry(*db, p.userId, "coin", p.fromCoin, "game_refund", "game:" + gameId, now);
        }
    }
    auto s = db->prepare("UPDATE games SET status = ?, winner_id = ?, winning_amount = ?, commission = ?, "
                         "finished_at = ? WHERE id = ?");
    s.bind(1, status);
    // Without a winner the column stays NULL, which loadGame reads back as 0.
    if (status == "won")
        s.bind(2, winnerId);
    else
        s.bindNull(2);
    s.bind(3, winning).bind(4, commission).bind(5, now).bind(6, gameId);
    s.run();
    // g still holds the row from before the update, with its running status and no winner, so the
    // new values are passed beside it.
    if (rules::isRated(status)) rateGame(*db, *g, status, winnerId, winning, ratingTau, now);
    // Read again so that the returned game has its final status, winner, amounts and finish date.
    auto done = loadGame(*db, gameId);
    done->ratings = loadRatings(*db, gameId);
    t.commit();
    if (out) *out = *done;
    return GameFinish::Finished;
}

// Oldest first, so with a small limit repeated calls work through the longest-running games as
// earlier ones get finished.
std::vector<std::string> SqliteStore::runningGamesBefore(std::int64_t startedBefore, int limit) {
    auto db = pool_->acquire();
    std::vector<std::string> ids;
    auto s =
        db->prepare("SELECT id FROM games WHERE status = 'running' AND started_at < ? ORDER BY started_at LIMIT ?");
    s.bindAll(startedBefore, limit);
    while (s.step()) ids.push_back(s.text(0));
    return ids;
}

std::vector<std::string> SqliteStore::runningGamesWithPrefix(const std::string& prefix, int limit) {
    auto db = pool_->acquire();
    std::vector<std::string> ids;
    // substr compares the prefix literally and with case, where LIKE would treat % and _ as
    // wildcards: "ab_" finds "ab_7" but not "abc7". An empty prefix matches each running game. ?1
    // is used three times but bound once.
    auto s = db->prepare("SELECT id FROM games WHERE status = 'running' AND substr(id, 1, length(?1)) = ?1 "
                         "ORDER BY started_at LIMIT ?2");
    s.bindAll(prefix, limit);
    while (s.step()) ids.push_back(s.text(0));
    return ids;
}

void SqliteStore::observeConnectionWaits(server::metrics::Histogram* waits) {
    pool_->waits().set(waits);
}

// The five queries share one read transaction. Without it, a game or withdrawal stored between two
// of them would make the totals disagree although the ledger is right.
LedgerTotals SqliteStore::ledgerTotals() {
    auto db = pool_->acquire();
    Transaction t(*db, Kind::Read);
    LedgerTotals r;
    auto two = [&](const char* sqlText, std::int64_t& first, std::int64_t& second) {
        auto s = db->prepare(sqlText);
        // If a query gives no row, both totals keep the values they had in r.
        if (s.step()) {
            first = s.integer(0);
            second = s.integer(1);
        }
        s.run();
    };
    two(rules::kLedgerSums, r.entries, r.deposited);
    two(rules::kWithdrawalSums, r.withdrawn, r.held);
    r.commission = db->scalar(rules::kCommissionSum).value_or(0);
    r.balances = db->scalar(rules::kBalanceSum).value_or(0);
    r.mismatchedUsers = db->scalar(rules::kMismatchedUsers).value_or(0);
    t.commit();
    return r;
}

std::optional<PlayerProfile> SqliteStore::playerProfile(std::int64_t userId) {
    auto db = pool_->acquire();
    Transaction t(*db, Kind::Read);
    auto s = db->prepare("SELECT id, name, image FROM users WHERE id = ?");
    s.bind(1, userId);
    if (!s.step()) return std::nullopt;
    PlayerProfile p{s.integer(0), s.text(1), s.text(2), {}};
    s.run();
    // A player who has not finished a rated game gets the default stats, so a profile exists for
    // each known user.
    p.stats = loadStats(*db, userId);
    t.commit();
    return p;
}

bool SqliteStore::updateProfile(std::int64_t userId, const std::string& name, const std::string& image) {
    auto db = pool_->acquire();
    Transaction t(*db, Kind::Write);
    db->prepare("UPDATE users SET name = ?, image = ? WHERE id = ?").bindAll(name, image, userId).run();
    // SQLite counts the rows the WHERE clause matched, even when the values stay the same. Saving
    // an unchanged profile therefore gives true, and false means the user does not exist.
    const bool known = db->changes() > 0;
    t.commit();
    return known;
}

// Lists the top players by rating or by coins won in one week; weekStart plays no part for the
// rating board. Equal values are ordered by the smaller user id, and boardPlace has to count by
// the same rule.
std::vector<BoardRow> SqliteStore::leaderboard(Board board, std::int64_t weekStart, int limit) {
    auto db = pool_->acquire();
    std::vector<BoardRow> out;
    if (board == Board::Rating) {
        // Sorts by the exact rating and rounds it only for the answer, so 1500.4 stands above
        // 1500.1 though both show as 1500.
        auto s = db->prepare("SELECT s.user_id, u.name, u.image, s.rating FROM player_stats s "
                             "JOIN users u ON u.id = s.user_id ORDER BY s.rating DESC, s.user_id LIMIT ?");
        s.bind(1, limit);
        while (s.step()) out.push_back({s.integer(0), s.text(1), s.text(2), std::llround(s.real(3))});
    } else {
        auto s = db->prepare("SELECT w.user_id, u.name, u.image, w.coins FROM week_wins w "
                             "JOIN users u ON u.id = w.user_id WHERE w.week_start = ? "
                             "ORDER BY w.coins DESC, w.user_id LIMIT ?");
        s.bindAll(weekStart, limit);
        while (s.step()) out.push_back({s.integer(0), s.text(1), s.text(2), s.integer(3)});
    }
    return out;
}

// The place is one more than the number of players ahead: those with a higher value plus those
// level with a smaller id. With ratings of 1600 for id 2 and 1550 for ids 4 and 9, player 9 has
// one above and one tied ahead, so the place is 3.
BoardPlace SqliteStore::boardPlace(Board board, std::int64_t userId, std::int64_t weekStart) {
    auto db = pool_->acquire();
    // One statement: the player's value and those before the player on the board, along its index.
    auto s =
        board == Board::Rating
            ? db->prepare("SELECT o.rating, (SELECT COUNT(*) FROM player_stats s WHERE s.rating > o.rating) + "
                          "(SELECT COUNT(*) FROM player_stats s WHERE s.rating = o.rating AND s.user_id < o.user_id) "
                          "FROM player_stats o WHERE o.user_id = ?")
            : db->prepare(
                  "SELECT o.coins, (SELECT COUNT(*) FROM week_wins w WHERE w.week_start = o.week_start AND "
                  "w.coins > o.coins) + (SELECT COUNT(*) FROM week_wins w WHERE w.week_start = o.week_start AND "
                  "w.coins = o.coins AND w.user_id < o.user_id) FROM week_wins o "
                  "WHERE o.week_start = ? AND o.user_id = ?");
    // The two statements take different parameters: the rating board has no week.
    if (board == Board::Rating)
        s.bind(1, userId);
    else
        s.bindAll(weekStart, userId);
    BoardPlace p;
    // A player who is not on the board gets a default BoardPlace, not an error.
    if (!s.step()) return p;
    p.value = board == Board::Rating ? std::llround(s.real(0)) : s.integer(0);
    p.place = 1 + s.integer(1);
    s.run();
    return p;
}

// The checks run in a fixed order inside the write transaction, so two equal reports sent together
// cannot both be added. A repeat is noticed before the hourly limit, so it gives Repeated even to
// someone who has reached perHour.
ReportAdd SqliteStore::addReport(const NewReport& r, int perHour, std::int64_t now) {
    auto db = pool_->acquire();
    Transaction t(*db, Kind::Write);
    if (!db->scalar("SELECT 1 FROM users WHERE id = ?", r.reportedId)) return ReportAdd::UnknownPlayer;
    if (db->scalar("SELECT 1 FROM reports WHERE reporter_id = ? AND reported_id = ? AND room_id = ?", r.reporterId,
                   r.reportedId, r.roomId))
        return ReportAdd::Repeated;
    // The hour slides with now: with perHour at 3, a fourth report passes once the oldest of the
    // three is 3600 seconds old.
    if (db->scalar("SELECT COUNT(*) FROM reports WHERE reporter_id = ? AND created_at > ?", r.reporterId, now - 3600)
            .value_or(0) >= perHour)
        return ReportAdd::TooMany;
    db->prepare("INSERT INTO reports (reporter_id, reported_id, room_id, reason, chat, created_at) "
                "VALUES (?, ?, ?, ?, ?, ?)")
        .bindAll(r.reporterId, r.reportedId, r.roomId, r.reason, r.chat, now)
        .run();
    t.commit();
    return ReportAdd::Added;
}

std::vector<ReportRow> SqliteStore::reports(const std::string& status) {
    auto db = pool_->acquire();
    std::vector<ReportRow> out;
    auto s = db->prepare("SELECT id, reporter_id, reported_id, room_id, reason, chat, created_at, status FROM reports "
                         "WHERE ? = '' OR status = ? ORDER BY id");
    // An empty status lists the reports of every status.
    s.bindAll(status, status);
    while (s.step())
        out.push_back(
            {s.integer(0), s.integer(1), s.integer(2), s.text(3), s.text(4), s.text(5), s.integer(6), s.text(7)});
    return out;
}

// Only an open report matches, so resolving it again gives false and keeps the first resolved_at.
// An unknown id gives false as well.
bool SqliteStore::resolveReport(std::int64_t id, std::int64_t now) {
    auto db = pool_->acquire();
    Transaction t(*db, Kind::Write);
    db->prepare("UPDATE reports SET status = 'resolved', resolved_at = ? WHERE id = ? AND status = 'open'")
        .bindAll(now, id)
        .run();
    const bool done = db->changes() > 0;
    t.commit();
    return done;
}

// Login failures and request counts are kept by limits_; this method and the two after it pass
// their arguments on and borrow no connection themselves.
void SqliteStore::updateLoginState(const std::vector<std::string>& numberKeys, const std::vector<std::string>& wideKeys,
                                   std::int64_t since, const std::function<void(LoginState&)>& change) {
    limits_.updateLoginState(numberKeys, wideKeys, since, change);
}

std::int64_t SqliteStore::countRequest(const std::string& key, std::int64_t windowStart) {
    return limits_.countRequest(key, windowStart);
}

void SqliteStore::pruneLimits(std::int64_t windowStart, std::int64_t failuresBefore) {
    limits_.pruneLimits(windowStart, failuresBefore);
}

// Grants each lease without recording a holder or an expiry, so a caller on this store goes on
// with its work at once.
bool SqliteStore::takeLease(const std::string&, const std::string&, std::int64_t, std::int64_t) {
    return true;
}

} // namespace talvine::backend
