// A damaged database file is never taken for a new one: the service refuses to start and names it.
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "BackendProcess.h"
#include "backend/Schema.h"
#include "backend/SqliteStore.h"
#include "common/Sqlite.h"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Runs the service on the data folder; it must refuse to start (it never gets to listen).
std::string refusedStart(talvine::test::BackendProcess& b, const std::vector<std::string>& extra = {}) {
    // Port 0 lets the system choose, so no busy port can be the reason for the exit code 1
    // expected below. The service that b started must be stopped first, as this runs the program
    // again on the same data folder.
    std::vector<std::string> args = {"--listen",           "127.0.0.1:0",    "--data",
                                     b.dataDir().string(), "--api-key-file", (b.dir() / "api.key").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::string out;
    EXPECT_EQ(b.command(args, &out), 1) << out;
    return out;
}

TEST(DamagedDatabase, AnEmptyOrForeignFileIsRefusedWithItsNameAndLeftAsItWas) {
    if (talvine::test::PostgresServer::selected()) GTEST_SKIP() << "about the SQLite file";
    talvine::test::BackendProcess b;
    auto a = b.registerUser("9800000001");
    b.stop();
    fs::path db = b.dataDir() / "talvine.db";
    // Copied after the stop, when no process is writing, so the copy alone can bring the user back
    // at the end.
    fs::copy_file(db, b.dir() / "backup.db");
    for (const std::string& content :
         {std::string(), std::string("not a database at all, just text\n"), std::string(4096, '\0')}) {
        // Leftover journal files belong to the real database and must not be read together with
        // the content put in its place.
        fs::remove(b.dataDir() / "talvine.db-wal");
        fs::remove(b.dataDir() / "talvine.db-shm");
        std::ofstream(db, std::ios::binary | std::ios::trunc) << content;
        std::string out = refusedStart(b);
        EXPECT_NE(out.find(db.string()), std::string::npos) << out;
        // SQLite itself takes an empty file for a new database, so for the first content a size
        // above zero would mean a schema was written.
        EXPECT_EQ(fs::file_size(db), content.size()); // nothing written over it
    }
    // Put back, it starts with its users.
    fs::copy_file(b.dir() / "backup.db", db, fs::copy_options::overwrite_existing);
    b.start();
    EXPECT_EQ(b.action("USER_EXIST", {{"mobile", a.mobile}})["status"], "OK");
}

TEST(DamagedDatabase, APageDamagedInsideFailsTheCheckAtStartUnlessSkipped) {
    if (talvine::test::PostgresServer::selected()) GTEST_SKIP() << "about the SQLite file";
    talvine::test::BackendProcess b;
    for (int i = 0; i < 3; ++i) b.registerUser("");
    b.stop(); // a clean stop folds the journal into the file
    fs::path db = b.dataDir() / "talvine.db";
    auto size = fs::file_size(db);
    ASSERT_GT(size, 8192u);
    // The users table's first page: one the file's header and its schema do not describe.
    std::int64_t page = 0, pageSize = 0;
    {
        // The block closes this connection before the file is changed underneath it.
        talvine::server::sql::Database file(db.string());
        page = file.scalar("SELECT rootpage FROM sqlite_master WHERE name = 'users'").value_or(0);
        pageSize = file.scalar("PRAGMA page_size").value_or(0);
    }
    // Page 1 holds the header and the schema; damage there could fail the open itself, before the
    // integrity check is reached.
    ASSERT_GT(page, 1);
    ASSERT_GT(pageSize, 0);
    {
        // Scribble over it.
        std::fstream f(db, std::ios::binary | std::ios::in | std::ios::out);
        // SQLite numbers pages from 1: page 3 of 4096 bytes starts at byte 8192. Opening for both
        // reading and writing keeps the rest of the file.
        f.seekp(static_cast<std::streamoff>((page - 1) * pageSize));
        std::string junk(static_cast<std::size_t>(pageSize), '\x5a');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    std::string out = refusedStart(b);
    EXPECT_NE(out.find("failed its integrity check"), std::string::npos) << out;
    EXPECT_NE(out.find(db.string()), std::string::npos) << out;
}

TEST(DamagedDatabase, AFailedOpenLeavesNoHandleBehind) {
    // Under the leak checker this fails when the handle of the failed open is not closed.
    fs::path dir = fs::temp_directory_path() / ("talvine-damaged-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // SQLite's 16-byte header string followed by filler, so the file looks like a database at
    // first sight and is none.
    std::ofstream(dir / "talvine.db") << "SQLite format 3" << '\0' << std::string(200, 'x');
    for (int i = 0; i < 3; ++i)
        EXPECT_THROW(talvine::backend::SqliteStore((dir / "talvine.db").string(), 1), std::exception);
    fs::remove_all(dir);
}

} // namespace

namespace {

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Stream buffer iterators skip no whitespace, so the comparison is byte for byte; a missing
    // file gives an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A SQLite file made by hand, as another program would, in the default (rollback) journal mode.
void makeDatabase(const fs::path& file, const std::string& sql) {
    talvine::server::sql::Database db(file.string());
    // In this mode no -wal or -shm file arises, so one found after the refused start would be the
    // service's.
    db.exec("PRAGMA journal_mode=DELETE");
    db.exec(sql);
}

TEST(DamagedDatabase, AnotherProgramsDatabaseIsRefusedWithItsNameAndLeftUntouched) {
    if (talvine::test::PostgresServer::selected()) GTEST_SKIP() << "about the SQLite file";
    talvine::test::BackendProcess b;
    b.stop();
    const fs::path db = b.dataDir() / "talvine.db";
    const std::string ownTables(talvine::backend::schemaFile("sqlite-1.sql"));
    struct Case {
        const char* name;
        std::string sql;
    };
    const Case cases[] = {
        {"tables none of which clash with ours", "CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)"},
        {"the same, with a schema version", "CREATE TABLE notes (id INTEGER); PRAGMA user_version = 2"},
        {"our tables and more", ownTables + "; CREATE TABLE notes (id INTEGER); PRAGMA user_version = 1"},
        {"our tables under another program's mark", ownTables + "; PRAGMA user_version = 1; PRAGMA application_id = 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before must leave nothing that the new file could be read with.
        for (const char* extra : {"", "-wal", "-shm", "-journal"}) fs::remove(db.string() + extra);
        makeDatabase(db, c.sql);
        const std::string before = bytesOf(db);
        std::string out = refusedStart(b);
        EXPECT_NE(out.find(db.string()), std::string::npos) << out;
        EXPECT_NE(out.find("program"), std::string::npos) << out;
        // Even a switch to WAL mode alone would show here, since SQLite records it in the file's
        // header.
        EXPECT_EQ(bytesOf(db), before);
        for (const char* extra : {"-wal", "-shm"}) EXPECT_FALSE(fs::exists(db.string() + extra)) << extra;
    }
}

TEST(SqliteStoreSchema, OurFilesMadeBeforeTheMarkOpenAndAreMarked) {
    const fs::path dir = fs::temp_directory_path() / ("talvine-marks-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "talvine.db").string();
    auto applicationId = [&] { return talvine::server::sql::readFileMarks(path).applicationId; };
    // One at the first version, one at the newest with a user in it; neither carries the mark.
    for (int version : {1, talvine::backend::SqliteStore::schemaVersion()}) {
        SCOPED_TRACE(version);
        fs::remove(path);
        if (version == 1) {
            makeDatabase(path, std::string(talvine::backend::schemaFile("sqlite-1.sql")) + "; PRAGMA user_version = 1");
        } else {
            // The constructor makes the file at the newest version; the usage row is there to be
            // counted after the reopening.
            talvine::backend::SqliteStore store(path, 1);
            store.addUsage({{"d", "Open App", "1.0", 1}});
        }
        // The store writes its mark itself, so it is set back to 0 here; on the hand-made file,
        // which has none, this changes nothing.
        talvine::server::sql::Database(path).exec("PRAGMA application_id = 0");
        ASSERT_EQ(applicationId(), 0);
        {
            // Opening is what sets the mark and upgrades version 1; the block closes the store
            // before the file is read again.
            talvine::backend::SqliteStore store(path, 1);
            EXPECT_EQ(store.ledgerTotals().entries, 0);
        }
        EXPECT_NE(applicationId(), 0);
        talvine::server::sql::Database db(path);
        EXPECT_EQ(db.userVersion(), talvine::backend::SqliteStore::schemaVersion());
        if (version > 1) {
            // The hand-made file has no usage row to count.
            EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM usage_log"), 1);
        }
    }
    fs::remove_all(dir);
}

} // namespace
