// What the service keeps on disk: a folder and files for the owner alone, tokens that expire when idle.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "BackendProcess.h"
#include "LiveService.h"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

TEST(StoredFiles, TheDataFolderIsTheOwnersAloneAndSoIsEveryFileInIt) {
    talvine::test::BackendProcess b;
    auto a = b.registerUser("9700000001");
    ASSERT_GT(a.id, 0);
    b.action("ADD_ACTION", {{"user_id", "x"}, {"action", "Lobby"}});
    int files = 0;
    for (const auto& e : fs::directory_iterator(b.dataDir())) {
        struct stat st {};
        ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 077, 0u) << e.path() << " is open to others";
        ++files;
    }
    EXPECT_GE(files, 5); // the secrets, the configuration, the outbox (and on SQLite the database and its journal)
    // A folder the program makes is the owner's alone.
    fs::path fresh = b.dir() / "new-data" / "backend";
    ASSERT_EQ(b.command({"config", "--data", fresh.string(), "get", "FORCE_UPDATE"}), 0);
    struct stat st {};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    if (b.db().postgres()) return; // no database file of its own
    ASSERT_EQ(b.command({"ledger", "--data", fresh.string()}), 0);
    ASSERT_EQ(::stat((fresh / "talvine.db").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(LoginTokens, ExpireAfterTheIdleTimeAndUseMovesItOn) {
    talvine::test::LiveService s;
    std::string token = s.registerAndLogin("9700000002");
    ASSERT_FALSE(token.empty());
    auto refresh = [&] { return s.action("USER_INFO", {{"token", token}}, token)["status"]; };
    const std::int64_t day = 86400;
    s.clock.advance(89 * day);
    EXPECT_EQ(refresh(), "OK");
    s.clock.advance(89 * day); // 178 days after the login, 89 after the last use
    EXPECT_EQ(refresh(), "OK");
    s.clock.advance(90 * day);
    EXPECT_EQ(refresh(), "NOT_VALID");
    // The setting is live, and the arena's check of a token follows it too.
    std::string other = s.registerAndLogin("9700000003");
    s.config().set("login.token_idle_days", "1");
    s.clock.advance(day);
    auto arena = s.client().request("POST", "/internal/v1/token", json{{"token", other}}.dump(), "application/json",
                                    {{"Authorization", "Bearer " + talvine::test::kInternalSecret}});
    EXPECT_EQ(json::parse(arena.body)["status"], "NOT_VALID");
    EXPECT_EQ(s.action("USER_INFO", {{"token", other}}, other)["status"], "NOT_VALID");
}

} // namespace
