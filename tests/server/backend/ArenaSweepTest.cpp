// The sweeper of games an arena left unfinished, on a hand-advanced clock: after the configured time the
// stakes go back, once, and a late settlement from the arena changes nothing.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "BackendProcess.h"
#include "TestStore.h"
#include "backend/ArenaApi.h"
#include "backend/Defaults.h"
#include "backend/Sms.h"
#include "common/ConfigStore.h"
#include "common/Crypto.h"
#include "common/ServerClock.h"

using nlohmann::json;
namespace fs = std::filesystem;
using namespace talvine;

namespace {

// Starts two games over a real store, finishes one, and moves a manual clock past the limit so
// that the sweep finds only the other. The fixture writes the limit into a config file in a new
// temporary folder, then builds the store and the arena API over the same clock. Calls to the API
// move the stakes, while balances and game status are read straight from the store.
class NoMessages final : public backend::SmsSender {
public:
    bool send(const backend::TextMessage&) override { return true; }
};

class Sweeper : public ::testing::Test {
protected:
    Sweeper()
        : dir_(fs::temp_directory_path() / ("talvine-sweep-" + server::crypto::randomHex(6))), made_(prepare(dir_)),
          config_(backend::defaultConfig(), "", (dir_ / "config.json").string()),
          store_(dir_, 2), parts_{*store_, config_, sms_, clock_, {"k", "s", "p"}}, api_(parts_) {}
    static bool prepare(const fs::path& dir) {
        fs::create_directories(dir);
        std::ofstream(dir / "config.json") << R"({"arena":{"unfinished_game_seconds":1800}})";
        return true;
    }
    ~Sweeper() override { fs::remove_all(dir_); }

    std::int64_t player(const std::string& name, std::int64_t coins) {
        backend::NewUser u;
        u.name = name;
        u.googleSub = name;
        auto record = store_->googleLogin(u, server::crypto::randomHex(16), clock_.now());
        EXPECT_TRUE(store_->grantVideoReward(record.id, coins, true, 0, 1000, clock_.now()).has_value());
        return record.id;
    }
    std::int64_t deposit(std::int64_t id) { return store_->userById(id)->depositCoin; }

    fs::path dir_;
    // Holds no useful value: members are initialised in declaration order, so its place between
    // dir_ and config_ makes prepare write config.json before the ConfigStore is given its path.
    bool made_;
    server::ManualClock clock_;
    server::ConfigStore config_;
    test::TestStore store_;
    NoMessages sms_;
    // Must stay below store_, which is dereferenced while this is built.
    backend::ServiceParts parts_;
    backend::ArenaApi api_;
};

TEST_F(Sweeper, AGameLeftRunningPastTheLimitGivesTheStakesBackOnce) {
    const auto a = player("a", 100), b = player("b", 100);
    json start = {{"game_id", "A-1"}, {"room_id", "R"}, {"stake", 40}, {"players", {a, b}}};
    ASSERT_EQ(api_.call("game/start", start)["status"], "OK");
    ASSERT_EQ(
        api_.call("game/start", {{"game_id", "A-2"}, {"room_id", "R2"}, {"stake", 10}, {"players", {a, b}}})["status"],
        "OK");
    // At 1000 seconds both games are under the 1800 limit, so A-2 can still finish normally.
    clock_.advance(1000);
    ASSERT_EQ(api_.call("game/finish", {{"game_id", "A-2"}, {"result", "draw"}})["status"], "OK");
    EXPECT_EQ(api_.sweepUnfinishedGames(), 0) << "not yet: the game may still be played";
    // 100 less stakes of 40 and 10, plus the 10 the draw returned: only A-1's 40 is still out.
    EXPECT_EQ(deposit(a), 60);
    // 1000 + 801 = 1801 seconds, one past the limit.
    clock_.advance(801);
    EXPECT_EQ(api_.sweepUnfinishedGames(), 1);
    EXPECT_EQ(deposit(a), 100);
    EXPECT_EQ(deposit(b), 100);
    EXPECT_EQ(api_.sweepUnfinishedGames(), 0) << "once";
    // The arena coming back with a result for it changes nothing.
    EXPECT_EQ(api_.call("game/finish", {{"game_id", "A-1"}, {"result", "win"}, {"winner", a}})["status"], "NOT_OK");
    EXPECT_EQ(deposit(a), 100);
    EXPECT_EQ(store_->gamesOf(a, 10).front().status, "abandoned");
    const auto totals = store_->ledgerTotals();
    // The refund must appear in the ledger as well as in the balances, or these totals would
    // differ.
    EXPECT_EQ(totals.entries, totals.balances);
    EXPECT_EQ(totals.mismatchedUsers, 0);
}

} // namespace
