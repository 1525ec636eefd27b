#pragma once
// The store a test in this process works on: SqliteStore on the data folder's file, or PostgresStore on
// the test's own PostgreSQL database when the tests run on PostgreSQL.
#include <filesystem>
#include <memory>

#include "TestDatabase.h"
#include "backend/PostgresStore.h"
#include "backend/SqliteStore.h"

namespace talvine::test {

class TestStore {
public:
    // via: the port of a relay in front of the PostgreSQL server (0: none).
    explicit TestStore(const std::filesystem::path& dir, std::size_t connections = 4, unsigned short via = 0)
        : db_(dir / "talvine.db") {
        if (db_.postgres())
            store_ = std::make_unique<backend::PostgresStore>(db_.url(via), connections + 2);
        else
            store_ = std::make_unique<backend::SqliteStore>(db_.file().string(), connections);
    }
    backend::Store& operator*() { return *store_; }
    backend::Store* operator->() { return store_.get(); }
    const TestDatabase& db() const { return db_; }

private:
    TestDatabase db_;
    std::unique_ptr<backend::Store> store_;
};

} // namespace talvine::test
