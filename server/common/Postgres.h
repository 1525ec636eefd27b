#pragma once
// A thin libpq layer beside the SQLite one (Sqlite.h): connections with bounded waits, statements
// prepared once per connection and given their values only as bound parameters, and a pool that opens
// connections on demand and replaces one whose link broke.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/Metrics.h"

struct pg_conn;
struct pg_result;

namespace talvine::server::pg {

// A statement failed.
class Error : public std::runtime_error {
public:
    Error(const std::string& what, std::string state, bool broken)
        : std::runtime_error(what), state_(std::move(state)), broken_(broken) {}
    // The SQLSTATE code ("" when the server gave none).
    const std::string& state() const { return state_; }
    // The link to the server is gone: nothing of the open transaction was committed.
    bool broken() const { return broken_; }
    // A serialization failure or a deadlock: the whole transaction may simply run again.
    bool retryable() const { return state_ == "40001" || state_ == "40P01"; }

private:
    std::string state_;
    bool broken_;
};

// No connection could be opened (the server is down or unreachable).
class Unreachable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A bound value: text (the server reads it by the column it meets) or SQL NULL.
struct Param {
    Param(std::int64_t v) : value(std::to_string(v)) {}          // NOLINT: parameters read naturally in a list
    Param(int v) : value(std::to_string(v)) {}                   // NOLINT
    Param(double v);                                             // NOLINT: written so it reads back exactly
    Param(const std::string& v) : value(v) {}                    // NOLINT
    Param(const char* v) : value(std::string(v)) {}              // NOLINT
    Param(std::nullopt_t) {}                                     // NOLINT
    Param(std::optional<std::string> v) : value(std::move(v)) {} // NOLINT
    std::optional<std::string> value;
};
using Params = std::vector<Param>;

class Result {
public:
    explicit Result(pg_result* r) : r_(r) {}
    Result(Result&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
    Result& operator=(Result&&) = delete;
    ~Result();

    int rows() const;
    struct Row {
        const Result* result;
        int index;
        std::int64_t integer(int column) const;
        double real(int column) const;
        std::string text(int column) const;
    };
    Row row(int i) const { return {this, i}; }
    // The first column of the first row as a whole number; nullopt when there is no row or it is NULL.
    std::optional<std::int64_t> scalar() const;

private:
    pg_result* r_;
};

class Connection {
public:
    // Throws Unreachable when no connection can be made within a few seconds. The server shows
    // applicationName among its sessions.
    Connection(const std::string& url, const std::string& applicationName);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool usable() const;
    // A statement with bound parameters, prepared once per connection. Throws Error.
    Result exec(const std::string& sql, const Params& params = {});
    // Text without parameters (transaction control, migrations). Throws Error.
    void run(const std::string& sql);
    void rollbackQuietly();

private:
    Result check(pg_result* r);

    pg_conn* c_ = nullptr;
    std::unordered_map<std::string, std::string> prepared_;
};

// Connections opened on demand up to a fixed number; one that broke is closed and a new one opened
// for the next caller.
class Pool {
public:
    Pool(std::string url, std::size_t size, std::string applicationName);

    class Lease {
    public:
        Lease(Pool& pool, std::unique_ptr<Connection> c) : pool_(&pool), c_(std::move(c)) {}
        // The moved-from lease gives nothing back (it would count a connection as closed).
        Lease(Lease&& o) noexcept : pool_(std::exchange(o.pool_, nullptr)), c_(std::move(o.c_)) {}
        Lease& operator=(Lease&&) = delete;
        ~Lease() {
            if (pool_) pool_->giveBack(std::move(c_));
        }
        Connection& operator*() { return *c_; }
        Connection* operator->() { return c_.get(); }

    private:
        Pool* pool_;
        std::unique_ptr<Connection> c_;
    };

    // Waits for a free place; throws Unreachable when a new connection cannot be made.
    Lease acquire();
    // After a broken link the others idle are likely broken too (the server restarted): they go.
    void dropIdle();
    // Where each acquire's wait goes (a free place, and a new connection when one is opened).
    metrics::HistogramSlot& waits() { return waits_; }

private:
    void giveBack(std::unique_ptr<Connection> c);

    std::string url_;
    std::size_t size_;
    std::string applicationName_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::unique_ptr<Connection>> idle_;
    std::size_t open_ = 0;
    metrics::HistogramSlot waits_;
};

} // namespace talvine::server::pg
