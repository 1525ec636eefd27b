/*
 * Names each store's migrations in order and looks up their built-in texts. The position in a list
 * is the schema version, so a new file goes at the end.
 */
#include "backend/Schema.h"

#include <stdexcept>
#include <string>

namespace talvine::backend {

namespace {

std::vector<std::string_view> files(std::initializer_list<std::string_view> names) {
    std::vector<std::string_view> texts;
    for (auto name : names) {
        auto text = schemaFile(name);
        // A misspelt or unbuilt name stops here instead of becoming an empty migration that shifts
        // nothing.
        if (text.empty()) throw std::logic_error("the schema file " + std::string(name) + " is not built in");
        texts.push_back(text);
    }
    return texts;
}

} // namespace

const std::vector<std::string_view>& sqliteMigrations() {
    // Looked up once, on the first call; later calls return the same list.
    static const auto list =
        files({"sqlite-1.sql", "sqlite-2.sql", "sqlite-3.sql", "sqlite-4.sql", "sqlite-5.sql", "sqlite-6.sql"});
    return list;
}

const std::vector<std::string_view>& postgresqlMigrations() {
    static const auto list =
        files({"postgresql-1.sql", "postgresql-2.sql", "postgresql-3.sql", "postgresql-4.sql", "postgresql-5.sql"});
    return list;
}

} // namespace talvine::backend
