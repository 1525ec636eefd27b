#pragma once
// A thin SQLite layer: one connection, cached prepared statements, parameters only by binding, RAII transactions.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/Metrics.h"
#include "common/RepeatingTask.h"

struct sqlite3;
struct sqlite3_stmt;

namespace talvine::server::sql {

class Error : public std::runtime_error {
public:
    Error(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
    int code() const { return code_; }
    bool isConstraint() const;
    bool isBusy() const;

private:
    int code_;
};

class Statement {
public:
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, double value);
    Statement& bind(int index, std::string_view value);
    Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Statement& bindNull(int index);
    template <typename... Args> Statement& bindAll(const Args&... args) {
        int i = 1;
        (bind(i++, args), ...);
        return *this;
    }
    // Advances to the next row; false when done.
    bool step();
    // Runs to completion (for statements without rows).
    void run();
    std::int64_t integer(int column) const;
    double real(int column) const;
    std::string text(int column) const;
    bool isNull(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

class Database {
public:
    // Opens (creating if needed) with WAL, foreign keys, a busy timeout and NORMAL sync.
    explicit Database(const std::string& path, int busyTimeoutMs = 10000);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void exec(const std::string& sqlText);
    // A statement from the cache, reset and with its bindings cleared.
    Statement prepare(const std::string& sqlText);
    // The first column of the first row of a query, if it has a row.
    template <typename... Args> std::optional<std::int64_t> scalar(const std::string& sqlText, const Args&... args) {
        auto s = prepare(sqlText);
        s.bindAll(args...);
        if (!s.step()) return std::nullopt;
        std::int64_t v = s.integer(0);
        s.run();
        return v;
    }
    std::int64_t lastInsertId() const;
    int changes() const;
    int userVersion();
    void setUserVersion(int v);
    // Writers of one process queue on this lock instead of in SQLite's sleeping busy handler.
    void setWriteLock(std::mutex* lock) { writeLock_ = lock; }
    std::mutex* writeLock() const { return writeLock_; }

private:
    sqlite3* db_ = nullptr;
    std::mutex* writeLock_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

// What a database file says of itself, read without changing anything (no journal mode set, no
// journal made): its application id and user version (the header's two marks) and its tables.
struct FileMarks {
    std::int64_t applicationId = 0;
    int userVersion = 0;
    std::vector<std::string> tables; // sorted, SQLite's own left out
};
// Throws Error when the file cannot be read as a database.
FileMarks readFileMarks(const std::string& path);
// The tables of a database, sorted, SQLite's own left out.
std::vector<std::string> tableNames(Database& db);

// BEGIN IMMEDIATE for writers (so two writers never deadlock on upgrade), plain BEGIN for readers.
class Transaction {
public:
    enum class Kind { Read, Write };
    Transaction(Database& db, Kind kind);
    ~Transaction();
    void commit();

private:
    Database& db_;
    std::unique_lock<std::mutex> writer_;
    bool done_ = false;
};

// A fixed set of connections shared by the request threads. WAL checkpoints (which write the database
// file and sync it) run on a thread of their own, so no writer waits for one; a writer checkpoints
// itself only if the WAL grows far past that thread.
class Pool {
public:
    Pool(const std::string& path, std::size_t size);
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    class Lease {
    public:
        Lease(Pool& pool, std::unique_ptr<Database> db) : pool_(&pool), db_(std::move(db)) {}
        Lease(Lease&& o) noexcept = default;
        ~Lease();
        Database& operator*() { return *db_; }
        Database* operator->() { return db_.get(); }

    private:
        Pool* pool_;
        std::unique_ptr<Database> db_;
    };
    Lease acquire();
    // Where each acquire's wait goes (the pool's lock, and a new connection when every one is taken).
    metrics::HistogramSlot& waits() { return waits_; }

private:
    friend class Lease;
    void release(std::unique_ptr<Database> db);
    std::unique_ptr<Database> open();

    std::string path_;
    std::mutex mutex_;
    std::mutex writeMutex_;
    std::vector<std::unique_ptr<Database>> free_;
    std::unique_ptr<Database> checkpointDb_;
    metrics::HistogramSlot waits_;
    std::optional<RepeatingTask> checkpointer_; // last: stops before the connection it uses goes
};

} // namespace talvine::server::sql
