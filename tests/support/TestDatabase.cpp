/*
 * Gives tests one way to run SQL on either store. The constructor makes the choice once, and a set
 * database_ then routes every query to PostgreSQL; otherwise each call opens its own SQLite
 * connection and closes it again on success and on failure. Copies share the PostgreSQL database,
 * which is dropped with the last of them.
 */
#include "TestDatabase.h"

#include <stdexcept>

#include <sqlite3.h>

namespace talvine::test {

TestDatabase::TestDatabase(std::filesystem::path sqliteFile) : file_(std::move(sqliteFile)) {
    if (PostgresServer::selected())
        database_ = std::make_shared<PostgresServer::Database>(PostgresServer::shared().newDatabase());
}

TestDatabase::Rows TestDatabase::rows(const std::string& sql, const std::vector<std::string>& params) const {
    if (database_) return PostgresServer::shared().query(database_->name(), sql, params);
    sqlite3* db = nullptr;
    // Without the create flag a missing file is an error rather than a new, empty database.
    if (sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::string why = db ? sqlite3_errmsg(db) : "out of memory";
        // A failed open can still leave a handle to release; closing null does nothing.
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + file_.string() + ": " + why);
    }
    // Waits up to 10 seconds for a lock held by another connection, such as the backend's.
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
        std::string why = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error(why);
    }
    // Parameters count from 1 and are bound as text; SQLITE_TRANSIENT makes SQLite copy each one.
    for (std::size_t i = 0; i < params.size(); ++i)
        sqlite3_bind_text(s, static_cast<int>(i + 1), params[i].c_str(), static_cast<int>(params[i].size()),
                          SQLITE_TRANSIENT);
    Rows out;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        auto& row = out.emplace_back();
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            const unsigned char* t = sqlite3_column_text(s, c);
            row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
        }
    }
    // The message belongs to the connection, so it is copied before the statement and connection
    // go.
    std::string why = rc == SQLITE_DONE ? std::string() : sqlite3_errmsg(db);
    sqlite3_finalize(s);
    sqlite3_close(db);
    if (!why.empty()) throw std::runtime_error(why);
    return out;
}

std::string TestDatabase::value(const std::string& sql, const std::vector<std::string>& params) const {
    auto r = rows(sql, params);
    // No row, a NULL and an empty text all come back as "".
    return r.empty() || r[0].empty() ? std::string() : r[0][0];
}

} // namespace talvine::test
