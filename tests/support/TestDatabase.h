#pragma once
// The database a test's backend works on: the SQLite file in its data folder, or, when the tests run
// on PostgreSQL, a fresh database of the program's test server (dropped with this object). Tests read
// and change it with rows(), in SQL both stores speak ($1, $2, ... for the parameters).
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PostgresServer.h"

namespace talvine::test {

class TestDatabase {
public:
    explicit TestDatabase(std::filesystem::path sqliteFile);
    // The same PostgreSQL database as other (another replica's view of it; SQLite: the other's file).
    TestDatabase(const TestDatabase& other) = default;

    bool postgres() const { return database_ != nullptr; }
    // The PostgreSQL URL (through the port `via`, a relay's, when given); empty on SQLite.
    std::string url(unsigned short via = 0) const { return database_ ? database_->url(via) : std::string(); }
    const std::filesystem::path& file() const { return file_; }

    using Rows = std::vector<std::vector<std::string>>;
    Rows rows(const std::string& sql, const std::vector<std::string>& params = {}) const;
    // The first column of the first row; empty when there is none.
    std::string value(const std::string& sql, const std::vector<std::string>& params = {}) const;

private:
    std::filesystem::path file_;
    std::shared_ptr<PostgresServer::Database> database_;
};

} // namespace talvine::test
