// The store's console part on both stores (SQLite here, PostgreSQL in the program's PostgreSQL run): the
// edges the pages do not reach, each at its boundary.
#include <filesystem>

#include <gtest/gtest.h>

#include "TestStore.h"
#include "common/Crypto.h"

namespace fs = std::filesystem;
using namespace talvine;

namespace {

// Drives the store's operator, block, search and audit calls directly, with no service process
// between. Each test gets its own store in a fresh temporary directory, fills it through
// googleLogin, addOperator or addAudit and then asks it questions. The tests hand in the times
// themselves as plain numbers, so a limit is met exactly and without waiting. The directory must
// exist before the store opens in it, which the order of the two members ensures.
class ConsoleStore : public ::testing::Test {
protected:
    ConsoleStore() : dir_(made()), store_(dir_, 2) {}
    ~ConsoleStore() override { fs::remove_all(dir_); }
    static fs::path made() {
        auto dir = fs::temp_directory_path() / ("talvine-console-store-" + server::crypto::randomHex(6));
        fs::create_directories(dir);
        return dir;
    }
    // The random default keeps players from sharing a token hash; a test passes its own hash when
    // it will look the player up by it.
    std::int64_t player(const std::string& name, const std::string& tokenHash = server::crypto::randomHex(16)) {
        backend::NewUser u;
        u.name = name;
        u.googleSub = "sub-" + name;
        return store_->googleLogin(u, tokenHash, 1000).id;
    }
    std::vector<std::string> found(const std::string& query) {
        std::vector<std::string> names;
        for (const auto& u : store_->findPlayers(query, 10)) names.push_back(u.name);
        return names;
    }

    fs::path dir_;
    test::TestStore store_;
};

TEST_F(ConsoleStore, PlayersAreFoundByIdOrAPartOfTheNameWithWildcardsTakenAsText) {
    const auto first = player("50% off");
    player("a_b");
    player("plain");
    // Taken as SQL wildcards, % and _ would each match all three names. The backslash, a usual
    // escape sign, must match as text too and so finds nobody.
    const std::pair<const char*, std::vector<std::string>> table[] = {
        {"%", {"50% off"}}, {"_", {"a_b"}}, {"off", {"50% off"}}, {"a", {"a_b", "plain"}}, {"zzz", {}}, {"\\", {}}};
    for (const auto& [query, names] : table) EXPECT_EQ(found(query), names) << query;
    EXPECT_EQ(found(std::to_string(first)), std::vector<std::string>{"50% off"});
}

TEST_F(ConsoleStore, ACodeStepIsTakenOnceAndNeverAnOlderOne) {
    const auto id = *store_->addOperator("ana", "hash", "sealed", 1000);
    EXPECT_EQ(store_->addOperator("ana", "other", "other", 1000), std::nullopt);
    // Steps must rise strictly: after 10, both 10 and 9 are refused and 11 is taken, so a code
    // already used cannot be used again.
    EXPECT_TRUE(store_->takeTotpStep(id, 10));
    EXPECT_FALSE(store_->takeTotpStep(id, 10));
    EXPECT_FALSE(store_->takeTotpStep(id, 9));
    EXPECT_TRUE(store_->takeTotpStep(id, 11));
    EXPECT_EQ(store_->operatorNamed("ana")->lastTotpStep, 11);
}

TEST_F(ConsoleStore, SessionsEndAtTheirIdleTimeAndTheirAgeAndWithTheirOperator) {
    const auto id = *store_->addOperator("ana", "hash", "sealed", 1000);
    const std::int64_t idle = 100, age = 250;
    store_->addOperatorSession("s1", id, 1000);
    const std::int64_t noLimit = 100000;
    EXPECT_TRUE(store_->operatorSession("s1", 1099, idle, noLimit)); // moves its idle time on to 1099
    // 1198 is 198 after the start but 99 after the last use, so it passes; 1298 is 100 after and
    // does not.
    EXPECT_TRUE(store_->operatorSession("s1", 1198, idle, noLimit));
    EXPECT_FALSE(store_->operatorSession("s1", 1298, idle, noLimit)) << "idle for exactly its idle time";
    store_->addOperatorSession("s2", id, 1000);
    // The uses at 1090 and 1180 keep the idle time fresh, so at 1250, 70 after the last one, the
    // age of 250 alone ends it.
    for (std::int64_t t = 1090; t < 1250; t += 90) EXPECT_TRUE(store_->operatorSession("s2", t, idle, age)) << t;
    EXPECT_FALSE(store_->operatorSession("s2", 1250, idle, age)) << "in use, but as old as it may be";
    store_->addOperatorSession("s3", id, 2000);
    EXPECT_TRUE(store_->removeOperator("ana"));
    // One unit old, so the operator's removal is what ends it.
    EXPECT_FALSE(store_->operatorSession("s3", 2001, idle, age));
    EXPECT_FALSE(store_->removeOperator("ana"));
}

TEST_F(ConsoleStore, ABlockRevokesTheTokensOnceAndAnUnblockIsNeededOnce) {
    const std::string token = server::crypto::sha256Hex("token");
    const auto a = player("a", token), b = player("b");
    ASSERT_TRUE(store_->userByToken(token, 1001, 1000));
    const backend::PlayerBlock block{"cheating", "ana", 1002};
    EXPECT_TRUE(store_->setBlock(a, block));
    EXPECT_FALSE(store_->setBlock(a, block)) << "blocked already";
    EXPECT_FALSE(store_->setBlock(b + 1000, block)) << "no such player";
    EXPECT_FALSE(store_->userByToken(token, 1003, 1000));
    EXPECT_EQ(store_->blockOf(a)->reason, "cheating");
    EXPECT_EQ(store_->blockedAmong({b, a}), std::vector<std::int64_t>{a});
    EXPECT_TRUE(store_->setBlock(a, std::nullopt));
    EXPECT_FALSE(store_->setBlock(a, std::nullopt)) << "not blocked";
    EXPECT_EQ(store_->blockOf(a), std::nullopt);
    EXPECT_FALSE(store_->userByToken(token, 1004, 1000)) << "an unblock gives no revoked token back";
}

TEST_F(ConsoleStore, TheAuditLogIsPagedNewestFirstAndItsLinesAreFinal) {
    for (int i = 1; i <= 5; ++i) store_->addAudit({0, "ana", 1000 + i, "action " + std::to_string(i), "t", "d"});
    std::vector<std::string> page;
    // Skip one, take two: of actions 5 to 1, newest first, that leaves 4 and 3.
    for (const auto& e : store_->auditLog({1, 2})) page.push_back(e.action);
    EXPECT_EQ(page, (std::vector<std::string>{"action 4", "action 3"}));
    EXPECT_TRUE(store_->auditLog({5, 2}).empty());
    // Its lines are final: the database itself refuses to change or delete one.
    EXPECT_ANY_THROW(store_.db().rows("DELETE FROM audit_log"));
    EXPECT_ANY_THROW(store_.db().rows("UPDATE audit_log SET detail = 'x'"));
    EXPECT_EQ(store_->auditLog({0, 10}).size(), 5u);
}

} // namespace
