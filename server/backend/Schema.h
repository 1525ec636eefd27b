#pragma once
// The stores' schemas: the SQL files of server/backend/schema, built into the program. Each file moves
// a database one version up, in its own transaction; a released file is never edited, a change is a
// new file (and a new name in Schema.cpp).
#include <string_view>
#include <vector>

namespace talvine::backend {

// The schema file of that name; empty when there is none.
std::string_view schemaFile(std::string_view name);

// A store's migrations, oldest first: entry i takes a database from version i to version i + 1.
const std::vector<std::string_view>& sqliteMigrations();
const std::vector<std::string_view>& postgresqlMigrations();

} // namespace talvine::backend
