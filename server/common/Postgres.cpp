/*
 * Runs SQL on PostgreSQL through libpq and shares a bounded set of connections between threads.
 * Pool::acquire hands out a Lease on an idle or new Connection, and the Lease's destructor passes
 * it to giveBack, which keeps it or frees its place. Results from exec and run go through check,
 * which either wraps the pg_result in an owning Result or frees it and throws Error. The pool's
 * mutex guards the idle list and the open count; a Connection has no lock, so one thread at a time
 * may use it.
 */
#include "common/Postgres.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdlib>

#include <libpq-fe.h>

namespace talvine::server::pg {

namespace {

// libpq's messages end in a line break.
std::string withoutTrailingSpace(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

bool brokenState(const std::string& state) {
    // Connection exceptions, and the server going away under us (shutdown, crash, restart).
    return state.starts_with("08") || state == "57P01" || state == "57P02" || state == "57P03";
}

} // namespace

Param::Param(double v) {
    // The shortest text that reads back as the same double.
    std::array<char, 32> buf{};
    // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308,
    // so 32 leave room to spare.
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    value = ec == std::errc() ? std::string(buf.data(), end) : std::string("0");
}

Result::~Result() {
    if (r_) PQclear(r_);
}

int Result::rows() const {
    return PQntuples(r_);
}

// Values arrive as text because exec asks for text results. SQL NULL reads as an empty string and
// so becomes 0 here. The Row points at its Result, which must stay alive and in place meanwhile.
std::int64_t Result::Row::integer(int column) const {
    return std::strtoll(PQgetvalue(result->r_, index, column), nullptr, 10);
}

double Result::Row::real(int column) const {
    return std::strtod(PQgetvalue(result->r_, index, column), nullptr);
}

std::string Result::Row::text(int column) const {
    return {PQgetvalue(result->r_, index, column), static_cast<std::size_t>(PQgetlength(result->r_, index, column))};
}

std::optional<std::int64_t> Result::scalar() const {
    if (rows() == 0 || PQgetisnull(r_, 0, 0)) return std::nullopt;
    return row(0).integer(0);
}

Connection::Connection(const std::string& url, const std::string& applicationName) {
    // Bounded waits: a server that stops answering (or a lock held too long) gives "try again" within
    // seconds, and a dead link is noticed by keepalives. Earlier keywords give way to the URL's own.
    const char* keys[] = {"connect_timeout",  "application_name", "keepalives_idle", "keepalives_interval",
                          "keepalives_count", "options",          "dbname",          nullptr};
    // Keepalives start after 10 idle seconds and give up after 3 unanswered probes 5 seconds
    // apart, so a dead idle link is noticed in about 25 seconds. A URL with its own "options"
    // replaces that whole string, both timeouts included.
    const char* values[] = {"5",         applicationName.c_str(),
                            "10",        "5",
                            "3",         "-c statement_timeout=15000 -c idle_in_transaction_session_timeout=60000",
                            url.c_str(), nullptr};
    // The final 1 makes libpq expand the URL given as dbname into its separate settings.
    c_ = PQconnectdbParams(keys, values, 1);
    if (!c_ || PQstatus(c_) != CONNECTION_OK) {
        // The message belongs to the connection, so it is copied before PQfinish frees it.
        std::string why = c_ ? PQerrorMessage(c_) : "out of memory";
        if (c_) PQfinish(c_);
        c_ = nullptr;
        throw Unreachable("the database cannot be reached: " + withoutTrailingSpace(why));
    }
    // libpq prints notices to stderr by default; this drops them.
    PQsetNoticeProcessor(
        c_, [](void*, const char*) {}, nullptr);
}

Connection::~Connection() {
    if (c_) PQfinish(c_);
}

bool Connection::usable() const {
    return c_ && PQstatus(c_) == CONNECTION_OK;
}

// The SQL text is the cache key and statements are named s0, s1 and so on. Values belong in
// params: pasted into the text, they would leave another prepared statement on the server for
// every new value.
Result Connection::exec(const std::string& sql, const Params& params) {
    auto it = prepared_.find(sql);
    if (it == prepared_.end()) {
        std::string name = std::to_string(prepared_.size());
        name.insert(0, 1, 's');
        // check throws before the name is stored, so a statement that failed to prepare is tried
        // afresh next time.
        check(PQprepare(c_, name.c_str(), sql.c_str(), 0, nullptr));
        it = prepared_.emplace(sql, std::move(name)).first;
    }
    std::vector<const char*> values;
    values.reserve(params.size());
    // These pointers borrow the strings in params, and a null pointer is sent as SQL NULL.
    for (const auto& p : params) values.push_back(p.value ? p.value->c_str() : nullptr);
    return check(
        PQexecPrepared(c_, it->second.c_str(), static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0));
}

void Connection::run(const std::string& sql) {
    check(PQexec(c_, sql.c_str()));
}

// Throws nothing on a failed ROLLBACK, so it suits cleanup after another error. On a broken link
// there is nothing to send, as the server ends the transaction with the session.
void Connection::rollbackQuietly() {
    if (!usable()) return;
    PGresult* r = PQexec(c_, "ROLLBACK");
    if (r) PQclear(r);
}

// Takes ownership of r: it moves into the Result on success and is cleared on failure, after its
// texts are copied. A null r means libpq could not produce a result, and the reason is then read
// from the connection.
Result Connection::check(pg_result* r) {
    auto st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return Result(r);
    std::string state, why;
    if (r) {
        const char* s = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        state = s ? s : "";
        why = PQresultErrorMessage(r);
        PQclear(r);
    } else {
        why = PQerrorMessage(c_);
    }
    why = withoutTrailingSpace(why);
    bool broken = PQstatus(c_) != CONNECTION_OK || brokenState(state);
    throw Error(why.empty() ? std::string("the database gave no answer") : why, state, broken);
}

// A size of 0 becomes 1, since acquire would otherwise wait forever.
Pool::Pool(std::string url, std::size_t size, std::string applicationName)
    : url_(std::move(url)), size_(std::max<std::size_t>(1, size)), applicationName_(std::move(applicationName)) {}

void Pool::dropIdle() {
    std::lock_guard lock(mutex_);
    // open_ counts leased and idle connections together. With 4 open and 3 of them idle it drops
    // to 1, and three places are free, hence notify_all.
    open_ -= idle_.size();
    idle_.clear();
    wake_.notify_all();
}

Pool::Lease Pool::acquire() {
    const auto started = std::chrono::steady_clock::now();
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return !idle_.empty() || open_ < size_; });
    if (!idle_.empty()) {
        auto c = std::move(idle_.back());
        idle_.pop_back();
        lock.unlock();
        waits_.observeSince(started);
        return Lease(*this, std::move(c));
    }
    // The place is reserved before unlocking, so other threads cannot exceed size_ while this one
    // connects. Connecting may take seconds and must not hold the mutex; on failure the place is
    // given back and one waiter woken.
    ++open_;
    lock.unlock();
    try {
        auto c = std::make_unique<Connection>(url_, applicationName_);
        waits_.observeSince(started);
        return Lease(*this, std::move(c));
    } catch (...) {
        lock.lock();
        --open_;
        wake_.notify_one();
        throw;
    }
}

void Pool::giveBack(std::unique_ptr<Connection> c) {
    std::lock_guard lock(mutex_);
    if (c && c->usable())
        idle_.push_back(std::move(c));
    else
        --open_;
    // Either way one waiter can go on: with the returned connection, or by opening a new one in
    // the freed place.
    wake_.notify_one();
}

} // namespace talvine::server::pg
