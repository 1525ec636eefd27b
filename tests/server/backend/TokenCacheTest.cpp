// A store remembers whose a login token is; a token ended through another store on the same database (a
// second replica, or another process on the SQLite file) is refused at once all the same, and the cache
// neither outlives a token's idle time nor keeps its last use from being stored.
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "TestStore.h"
#include "common/Crypto.h"

namespace talvine::test {
namespace {

namespace fs = std::filesystem;

class TokenCacheTest : public ::testing::Test {
protected:
    TokenCacheTest() : dir_(fs::temp_directory_path() / ("talvine-tokens-" + server::crypto::randomHex(6))) {
        fs::create_directories(dir_);
        one_ = std::make_unique<TestStore>(dir_, 2);
        const TestDatabase& db = one_->db();
        if (db.postgres())
            two_ = std::make_unique<backend::PostgresStore>(db.url(), 3);
        else
            two_ = std::make_unique<backend::SqliteStore>(db.file().string(), 2);
    }
    ~TokenCacheTest() override {
        two_.reset();
        one_.reset();
        fs::remove_all(dir_);
    }
    backend::Store& one() { return **one_; }
    backend::Store& two() { return *two_; }
    // A player with a token; the token's hash.
    std::pair<std::int64_t, std::string> player(const std::string& name) {
        backend::NewUser u;
        u.name = name;
        u.googleSub = name;
        const std::string hash = server::crypto::sha256Hex(server::crypto::randomHex(16));
        return {one().googleLogin(u, hash, kStart).id, hash};
    }

    static constexpr std::int64_t kStart = 1'000'000'000;
    static constexpr std::int64_t kIdle = std::int64_t{30} * 86400;
    fs::path dir_;
    std::unique_ptr<TestStore> one_;
    std::unique_ptr<backend::Store> two_;
};

TEST_F(TokenCacheTest, ATokenEndedThroughAnotherStoreIsRefusedAtOnceAndOthersStayValid) {
    const auto [a, tokenA] = player("a");
    const auto [b, tokenB] = player("b");
    // Both stores have seen both tokens (and remember them).
    for (auto* store : {&one(), &two()})
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(store->userByToken(tokenA, kStart + 1, kIdle)->id, a);
            ASSERT_EQ(store->userByToken(tokenB, kStart + 1, kIdle)->id, b);
        }
    // The balance is read fresh with every use, not remembered with the token.
    ASSERT_TRUE(two().grantVideoReward(a, 7, true, 0, 10, kStart + 2).has_value());
    EXPECT_EQ(one().userByToken(tokenA, kStart + 2, kIdle)->depositCoin, 7);

    two().changePassword(a, "new hash");
    EXPECT_FALSE(one().userByToken(tokenA, kStart + 3, kIdle)) << "ended through the other store";
    EXPECT_FALSE(two().userByToken(tokenA, kStart + 3, kIdle));
    EXPECT_EQ(one().userByToken(tokenB, kStart + 3, kIdle)->id, b);
    // A new login of the same player works on both.
    const std::string fresh = server::crypto::sha256Hex("fresh");
    ASSERT_TRUE(two().issueToken(a, fresh, "device", kStart + 4));
    EXPECT_EQ(one().userByToken(fresh, kStart + 5, kIdle)->id, a);
}

// As an operator would, in the database itself: the schema's triggers tell every cache.
TEST_F(TokenCacheTest, ATokenRevokedOrDeletedInTheDatabaseByHandIsRefusedAtOnce) {
    const auto [a, revoked] = player("a");
    const auto [b, deleted] = player("b");
    for (auto* store : {&one(), &two()}) {
        ASSERT_TRUE(store->userByToken(revoked, kStart + 1, kIdle));
        ASSERT_TRUE(store->userByToken(deleted, kStart + 1, kIdle));
    }
    one_->db().rows("UPDATE tokens SET revoked = TRUE WHERE hash = $1", {revoked});
    one_->db().rows("DELETE FROM tokens WHERE hash = $1", {deleted});
    for (auto* store : {&one(), &two()}) {
        EXPECT_FALSE(store->userByToken(revoked, kStart + 2, kIdle));
        EXPECT_FALSE(store->userByToken(deleted, kStart + 2, kIdle));
    }
}

TEST_F(TokenCacheTest, ARememberedTokenStillGoesIdleAndItsUseIsStillStored) {
    const auto [a, used] = player("a");
    const auto [b, left] = player("b");
    ASSERT_TRUE(one().userByToken(used, kStart + 1, kIdle));
    ASSERT_TRUE(one().userByToken(left, kStart + 1, kIdle));
    // Used again once its last use is due to be stored: stored, so its idle time counts from then (as
    // the other store, which reads the table, finds).
    ASSERT_TRUE(one().userByToken(used, kStart + 86401, kIdle));
    EXPECT_TRUE(two().userByToken(used, kStart + kIdle + 10, kIdle));
    // Not used since it was remembered: idle at its time, remembered or not.
    EXPECT_FALSE(one().userByToken(left, kStart + kIdle + 1, kIdle));
}

} // namespace
} // namespace talvine::test
