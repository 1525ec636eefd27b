/*
 * Wraps SQLite in connections with cached statements, transactions that roll back unless
 * committed, and a pool with a background checkpointer. A caller takes a Lease from Pool::acquire,
 * opens a Transaction on its Database, and prepares, binds and steps Statements; the Lease's
 * destructor returns the connection. Pooled connections share one write mutex, which a write
 * Transaction holds from before BEGIN until its commit or rollback. Failures are thrown as Error
 * with SQLite's code.
 */
#include "common/Sqlite.h"

#include <chrono>
#include <mutex>

#include <sqlite3.h>

namespace talvine::server::sql {

namespace {

// Process-wide settings, made once before SQLite starts: no memory statistics (counting them takes a
// global mutex on every allocation, and nothing reads them), and a larger lookaside per connection so
// that a statement's small allocations seldom reach the allocator.
void configureOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        // sqlite3_config is refused once the library is initialized, so it has to come first.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        sqlite3_initialize();
    });
}

} // namespace

bool Error::isConstraint() const {
    // Extended codes keep the primary code in their low byte: SQLITE_CONSTRAINT_UNIQUE is 2067,
    // and 2067 & 0xff is 19, SQLITE_CONSTRAINT.
    return (code_ & 0xff) == SQLITE_CONSTRAINT;
}
bool Error::isBusy() const {
    return (code_ & 0xff) == SQLITE_BUSY || (code_ & 0xff) == SQLITE_LOCKED;
}

// ROW and DONE are normal outcomes, not errors. The connection's message is the more detailed one;
// without a connection the code's general text stands in.
static void check(sqlite3* db, int rc, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw Error(rc, std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
}

// Parameters are numbered from 1, whereas result columns are numbered from 0.
Statement& Statement::bind(int index, std::int64_t value) {
    check(db_, sqlite3_bind_int64(stmt_, index, value), "bind");
    return *this;
}
Statement& Statement::bind(int index, double value) {
    check(db_, sqlite3_bind_double(stmt_, index, value), "bind");
    return *this;
}
Statement& Statement::bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the view need not outlive
    // it.
    check(db_, sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT), "bind");
    return *this;
}
Statement& Statement::bindNull(int index) {
    check(db_, sqlite3_bind_null(stmt_, index), "bind");
    return *this;
}
bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Code and message are read before the reset, because later calls on the connection may
    // replace them.
    int ext = sqlite3_extended_errcode(db_);
    std::string msg = sqlite3_errmsg(db_);
    sqlite3_reset(stmt_);
    throw Error(ext, "step: " + msg);
}
void Statement::run() {
    while (step()) {
    }
}
std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}
double Statement::real(int column) const {
    return sqlite3_column_double(stmt_, column);
}
std::string Statement::text(int column) const {
    const unsigned char* p = sqlite3_column_text(stmt_, column);
    if (!p) return {};
    // The byte count is asked for after sqlite3_column_text, which may convert the value and
    // change its length. SQL NULL has already become an empty string; isNull tells the two apart.
    return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}
bool Statement::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

Database::Database(const std::string& path, int busyTimeoutMs) {
    configureOnce();
    int rc =
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        // A failed open can still yield a handle, which has to be closed; closing null does
        // nothing.
        sqlite3_close(db_);
        db_ = nullptr;
        throw Error(rc, "cannot open database " + path + ": " + msg);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, busyTimeoutMs);
    try {
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=NORMAL");
        // SQLite keeps this setting per connection, so it is made at every open.
        exec("PRAGMA foreign_keys=ON");
    } catch (const Error& e) {
        // The destructor does not run for a constructor that throws: close the handle here.
        sqlite3_close(db_);
        db_ = nullptr;
        throw Error(e.code(), "cannot open database " + path + ": " + e.what());
    }
}

Database::~Database() {
    // Statements go first: sqlite3_close refuses to close a connection that still has any.
    for (auto& [_, s] : cache_) sqlite3_finalize(s);
    sqlite3_close(db_);
}

void Database::exec(const std::string& sqlText) {
    char* err = nullptr;
    int rc = sqlite3_exec(db_, sqlText.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        throw Error(sqlite3_extended_errcode(db_), "exec: " + msg);
    }
}

// The same text yields the same underlying statement, reset and with its bindings cleared.
// Preparing a text again while an earlier Statement for it is still being stepped therefore
// restarts that one.
Statement Database::prepare(const std::string& sqlText) {
    auto it = cache_.find(sqlText);
    if (it == cache_.end()) {
        sqlite3_stmt* s = nullptr;
        check(db_, sqlite3_prepare_v3(db_, sqlText.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr), "prepare");
        it = cache_.emplace(sqlText, s).first;
    }
    sqlite3_reset(it->second);
    sqlite3_clear_bindings(it->second);
    return Statement(db_, it->second);
}

std::int64_t Database::lastInsertId() const {
    return sqlite3_last_insert_rowid(db_);
}
int Database::changes() const {
    return sqlite3_changes(db_);
}

int Database::userVersion() {
    return static_cast<int>(scalar("PRAGMA user_version").value_or(0));
}
void Database::setUserVersion(int v) {
    exec("PRAGMA user_version=" + std::to_string(v));
}

namespace {

// An underscore is a wildcard in LIKE, so it is escaped: sqlite_sequence is left out, while a
// table named sqliteX is listed.
constexpr const char* kTablesQuery =
    "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name";

} // namespace

// Opens the file read-only and without the Database class, which would create a missing file and
// switch it to WAL. The fail helper closes the handle and throws, so the code after a call to it
// does not run.
FileMarks readFileMarks(const std::string& path) {
    configureOnce();
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    FileMarks marks;
    auto fail = [&](int code) {
        std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        sqlite3_close(db);
        throw Error(code, "cannot read database " + path + ": " + msg);
    };
    if (rc != SQLITE_OK) fail(rc);
    auto each = [&](const char* sqlText, auto&& take) {
        sqlite3_stmt* s = nullptr;
        int code = sqlite3_prepare_v2(db, sqlText, -1, &s, nullptr);
        if (code != SQLITE_OK) fail(code);
        while ((code = sqlite3_step(s)) == SQLITE_ROW) take(s);
        // Finalized before the code is tested, because fail closes the connection and that needs
        // all statements gone.
        sqlite3_finalize(s);
        if (code != SQLITE_DONE) fail(code);
    };
    each("PRAGMA application_id", [&](sqlite3_stmt* s) { marks.applicationId = sqlite3_column_int64(s, 0); });
    each("PRAGMA user_version", [&](sqlite3_stmt* s) { marks.userVersion = sqlite3_column_int(s, 0); });
    each(kTablesQuery, [&](sqlite3_stmt* s) {
        const unsigned char* name = sqlite3_column_text(s, 0);
        marks.tables.emplace_back(name ? reinterpret_cast<const char*>(name) : "");
    });
    sqlite3_close(db);
    return marks;
}

std::vector<std::string> tableNames(Database& db) {
    std::vector<std::string> names;
    auto s = db.prepare(kTablesQuery);
    while (s.step()) names.push_back(s.text(0));
    return names;
}

Transaction::Transaction(Database& db, Kind kind) : db_(db) {
    // Writers that share the mutex queue here instead of in SQLite's busy retries. BEGIN IMMEDIATE
    // then takes the database's write lock at once, so a transaction does not read first and find
    // later that it cannot write. If BEGIN throws, writer_ still unlocks as a member.
    if (kind == Kind::Write && db_.writeLock()) writer_ = std::unique_lock(*db_.writeLock());
    db_.exec(kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN");
}
// The rollback runs before the members are destroyed, so the write mutex is still held during it.
// Errors are swallowed because a destructor must not throw.
Transaction::~Transaction() {
    if (!done_) {
        try {
            db_.exec("ROLLBACK");
        } catch (...) {
        }
    }
}
void Transaction::commit() {
    db_.exec("COMMIT");
    // Set after COMMIT succeeds: if that throws, the destructor still rolls back.
    done_ = true;
    if (writer_.owns_lock()) writer_.unlock();
}

Pool::Pool(const std::string& path, std::size_t size) : path_(path) {
    for (std::size_t i = 0; i < size; ++i) free_.push_back(open());
    try {
        checkpointDb_ = std::make_unique<Database>(path_);
    } catch (const std::exception&) {
        return; // the writers checkpoint by themselves then
    }
    constexpr RepeatingTask::Pause every{200};
    checkpointer_.emplace(
        [this, every] {
            try {
                // A passive checkpoint copies what it can from the log into the database without
                // waiting for readers or writers.
                checkpointDb_->exec("PRAGMA wal_checkpoint(PASSIVE)");
            } catch (const std::exception&) {
                // Busy or short of something: the next round tries again.
            }
            return std::optional<RepeatingTask::Pause>(every);
        },
        every,
        [this] {
            try {
                // The last step, run when the repetition ends, also cuts the log file to zero
                // length.
                checkpointDb_->exec("PRAGMA wal_checkpoint(TRUNCATE)");
            } catch (const std::exception&) {
            }
        });
}

Pool::~Pool() = default;

std::unique_ptr<Database> Pool::open() {
    auto db = std::make_unique<Database>(path_);
    db->setWriteLock(&writeMutex_);
    // Raises the log size at which a commit checkpoints by itself to 20000 pages, about 82 MB with
    // 4096-byte pages, so that this work normally falls to the background task.
    db->exec("PRAGMA wal_autocheckpoint=20000");
    return db;
}

// Does not wait for a place, unlike a pool with a fixed limit. The mutex covers just the list, so
// opening a file does not hold up other callers.
Pool::Lease Pool::acquire() {
    const auto started = std::chrono::steady_clock::now();
    std::unique_ptr<Database> db;
    {
        std::lock_guard lock(mutex_);
        if (!free_.empty()) {
            db = std::move(free_.back());
            free_.pop_back();
        }
    }
    // More callers than pooled connections: open one more; it joins the pool when returned.
    if (!db) db = open();
    waits_.observeSince(started);
    return Lease(*this, std::move(db));
}

void Pool::release(std::unique_ptr<Database> db) {
    std::lock_guard lock(mutex_);
    // Extra connections stay: a pool of 4 that once had 6 leases out keeps 6.
    free_.push_back(std::move(db));
}

Pool::Lease::~Lease() {
    // A lease whose connection has been moved away holds null and returns nothing.
    if (db_) pool_->release(std::move(db_));
}

} // namespace talvine::server::sql
