// Expiries and windows, on a hand-advanced clock, through the service's request function (no sockets).
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "BackendProcess.h"
#include "LiveService.h"
#include "TestStore.h"
#include "backend/Defaults.h"
#include "backend/Service.h"
#include "backend/Sms.h"
#include "backend/SqliteStore.h"
#include "common/ConfigStore.h"
#include "common/Crypto.h"
#include "common/ServerClock.h"
#include "common/Sqlite.h"

using nlohmann::json;
namespace fs = std::filesystem;
using namespace talvine;

namespace {

using test::KeptMessages;

// Runs the service in-process: a test builds an app form, hands it to the service's form handler
// and reads the JSON reply, with no network between. Time moves when a test sets or advances the
// clock, so an expiry can be checked to the second. Text messages are kept in memory, which is
// where the sign-up code is read back. A test has a randomly named folder of its own, so its
// configuration file and store start fresh.
class ServiceOnClock : public ::testing::Test {
protected:
    // Members are built in the order they are declared, whatever the order here. The folder and
    // its config file must exist before the configuration and the store open them, and the service
    // comes last because it is given all the others.
    ServiceOnClock()
        : dir_(fs::temp_directory_path() / ("talvine-service-" + server::crypto::randomHex(6))), made_(prepare(dir_)),
          config_(backend::defaultConfig(), "", (dir_ / "config.json").string()), store_(dir_, 2),
          service_(*store_, config_, sms_, clock_, {test::kApiKey, "", "pepper"}) {}
    // Returns a value just so that it can initialise a member and thereby run between the folder's
    // name and the configuration. The file sets the cost of password hashing for the accounts
    // registered here.
    static bool prepare(const fs::path& dir) {
        fs::create_directories(dir);
        // The stream is a temporary, closed at the end of this statement, so the text is on file
        // before the configuration reads it.
        std::ofstream(dir / "config.json") << R"({"password_hash":{"opslimit":2,"memlimit_kib":19456}})";
        return true;
    }
    ~ServiceOnClock() override { fs::remove_all(dir_); }

    // An empty token stands for a caller who is not logged in. Tests of per-device limits pass
    // their own device name, to keep those counts apart from the default device used for
    // registering.
    json call(const std::string& tag, std::vector<std::pair<std::string, std::string>> fields,
              const std::string& token = "", const std::string& device = "dev") {
        return json::parse(service_.handleForm(test::appForm(tag, fields, token, device)));
    }
    // On success the reply's first data item is the record that VERIFY_OTP wants back together
    // with the code. The password put in here is the one registerAndLogin logs in with.
    json requestCode(const std::string& mobile) {
        return call("OTP", {{"mobile", mobile},
                            {"type", "SIGN_UP"},
                            {"description", ""},
                            {"paytm", ""},
                            {"data", test::registrationRecord("N", mobile, "pw", "")}});
    }
    // Goes through the real sign-up: ask for a code, confirm it, log in, return the token. The
    // code is taken from the last message kept, so it must be read before another one is
    // requested.
    std::string registerAndLogin(const std::string& mobile) {
        std::string record = requestCode(mobile)["data"][0];
        EXPECT_EQ(call("VERIFY_OTP", {{"record", record}, {"otp", sms_.sent.back().code}})["status"], "OK");
        return call("LOGIN", {{"mobile", mobile}, {"password", "pw"}})["data"][0]["token"];
    }

    // The order of these declarations is the order of construction: the flag must stay after the
    // folder and before the configuration and the store, and the service after everything it uses.
    fs::path dir_;
    bool made_;
    server::ManualClock clock_;
    KeptMessages sms_;
    server::ConfigStore config_;
    test::TestStore store_;
    backend::Service service_;
};

TEST_F(ServiceOnClock, CodeExpiresAfterTenMinutes) {
    auto r = requestCode("9200000001");
    ASSERT_EQ(r["status"], "OK");
    ASSERT_EQ(sms_.sent.size(), 1u);
    EXPECT_EQ(sms_.sent[0].to, "9200000001");
    EXPECT_NE(sms_.sent[0].text.find(sms_.sent[0].code), std::string::npos);
    // Ten minutes is 600 seconds, and the limit itself is already too late: at 600 the code is
    // refused, while at 599, below, it is accepted.
    clock_.advance(600);
    auto late = call("VERIFY_OTP", {{"record", r["data"][0]}, {"otp", sms_.sent[0].code}});
    EXPECT_EQ(late["status"], "NOT_OK");
    EXPECT_NE(late["message"].get<std::string>().find("expired"), std::string::npos);

    auto fresh = requestCode("9200000001");
    clock_.advance(599);
    // The expired code is still the first message in the list, so the fresh one has to be taken
    // from the end.
    EXPECT_EQ(call("VERIFY_OTP", {{"record", fresh["data"][0]}, {"otp", sms_.sent.back().code}})["status"], "OK");
}

TEST_F(ServiceOnClock, ANewCodeReplacesTheEarlierOneAndTheHourlyLimitReopens) {
    auto first = requestCode("9200000002");
    std::string firstCode = sms_.sent.back().code;
    auto second = requestCode("9200000002");
    // The clock has not moved, so the first code is refused because a second was sent, not because
    // of its age.
    EXPECT_EQ(call("VERIFY_OTP", {{"record", first["data"][0]}, {"otp", firstCode}})["status"], "NOT_OK");
    // These three bring the accepted requests to five; the next one meets the hourly limit.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(requestCode("9200000002")["status"], "OK");
    EXPECT_EQ(requestCode("9200000002")["status"], "NOT_OK"); // sixth within the hour
    clock_.advance(3601);
    EXPECT_EQ(requestCode("9200000002")["status"], "OK");
}

TEST_F(ServiceOnClock, AFailedTextMessageIsReported) {
    // With sending switched off, the request must fail openly instead of claiming that a code is
    // on its way.
    sms_.up = false;
    EXPECT_EQ(requestCode("9200000003")["status"], "NOT_OK");
}

TEST_F(ServiceOnClock, OneDeviceGuessingAcrossManyNumbersIsStopped) {
    registerAndLogin("9200000004");
    // Twenty different numbers get one wrong guess apiece, so a count kept per number would not
    // notice. The device's own count does: it is then refused even with a correct password, while
    // another device still gets into the same account.
    for (int i = 0; i < 20; ++i)
        call("LOGIN", {{"mobile", "93000000" + std::to_string(10 + i)}, {"password", "x"}}, "", "guesser");
    EXPECT_EQ(call("LOGIN", {{"mobile", "9200000004"}, {"password", "pw"}}, "", "guesser")["status"], "NOT_OK");
    EXPECT_EQ(call("LOGIN", {{"mobile", "9200000004"}, {"password", "pw"}}, "", "other")["status"], "OK");
}

TEST_F(ServiceOnClock, VideoRewardCapStartsAgainTheNextDay) {
    clock_.set(1'700'006'400); // midnight UTC
    std::string token = registerAndLogin("9200000005");
    auto user = call("USER_INFO", {{"token", token}}, token)["data"]["user"][0];
    std::string id = std::to_string(user["id"].get<int>());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(call("VIDEO_REWARD", {{"user_id", id}}, token)["status"], "OK");
    EXPECT_EQ(call("VIDEO_REWARD", {{"user_id", id}}, token)["status"], "NOT_OK");
    // The rewards were granted at midnight, so this is the last second of the same day and the cap
    // of five still holds. One second more starts the next day.
    clock_.advance(86399);
    EXPECT_EQ(call("VIDEO_REWARD", {{"user_id", id}}, token)["status"], "NOT_OK");
    clock_.advance(1);
    EXPECT_EQ(call("VIDEO_REWARD", {{"user_id", id}}, token)["status"], "OK");
    config_.set("wallet.video_reward_coins", "7");
    clock_.advance(86400);
    EXPECT_EQ(call("VIDEO_REWARD", {{"user_id", id}}, token)["message"], "You earned 7 coins.");
    // Six rewards of 5 coins make 30, and the one after the configuration change adds 7.
    EXPECT_EQ(call("USER_INFO", {{"token", token}}, token)["data"]["user"][0]["deposit_coin"], 37);
}

TEST_F(ServiceOnClock, LeaderboardPagesAreReadAgainAfterTheirPeriodAndTheWeekStartsOnMonday) {
    clock_.set(1'700'438'400);                                // Monday 2023-11-20 00:00 UTC
    std::vector<std::pair<std::string, std::string>> players; // token, id
    for (const char* mobile : {"9200000011", "9200000012"}) {
        std::string token = registerAndLogin(mobile);
        players.emplace_back(
            token,
            std::to_string(call("USER_INFO", {{"token", token}}, token)["data"]["user"][0]["id"].get<std::int64_t>()));
    }
    const std::string token = players[0].first, id = players[0].second;
    auto board = [&](const char* name) {
        return call("LEADERBOARD", {{"user_id", id}, {"board", name}, {"page", "0"}}, token)["data"];
    };
    // Plays a whole game directly on the store, won by the first player. Both get a completed
    // order of one more than the stake first, since the start must find the stake covered. The
    // winner receives the pot less 10 percent: a stake of 50 gives 100 - 10 = 90. A failed ASSERT
    // leaves this lambda, not the test.
    auto play = [&](const std::string& game, std::int64_t stake) {
        std::vector<std::int64_t> ids;
        for (const auto& p : players) {
            ids.push_back(std::stoll(p.second));
            const std::string order = game + "-" + p.second;
            store_->createOrder(order, ids.back(), stake + 1, "local", clock_.now());
            store_->completeOrder(order, "ref", clock_.now());
        }
        ASSERT_EQ(store_->startGame(game, "room", stake, ids, clock_.now(), nullptr, nullptr),
                  backend::GameStart::Started);
        ASSERT_EQ(store_->finishGame(game, "win", ids[0], 10, 0.5, clock_.now(), nullptr),
                  backend::GameFinish::Finished);
    };

    // This read matters beyond its own check: it puts the empty page in the cache, which is what
    // the reads after the game are expected to still show.
    EXPECT_EQ(board("rating")["rows"], json::array());
    EXPECT_EQ(board("rating")["pages"], 0);
    play("G-1", 50);
    // The pages wait for their period; the player's own place does not.
    EXPECT_EQ(board("rating")["rows"], json::array());
    EXPECT_EQ(board("rating")["own"]["place"], 1);
    // The page was read at second 0 and is kept for 30 seconds: at 29 the old one is still given,
    // at 30 it is read again.
    clock_.advance(29);
    EXPECT_EQ(board("rating")["rows"], json::array());
    clock_.advance(1);
    EXPECT_EQ(board("rating")["rows"].size(), 2u);
    EXPECT_EQ(board("week")["rows"][0]["value"], 90);
    EXPECT_EQ(board("week")["own"], (json{{"place", 1}, {"value", 90}}));

    // A new week starts with an empty board at once, whatever the period; the rating board stays.
    clock_.set(1'700'438'400 + 7 * 86400 - 1);
    EXPECT_EQ(board("week")["rows"].size(), 1u);
    // The empty week must show although last week's page was read just a second ago and its period
    // has not passed. Place 0 means the player has no place on the board.
    clock_.advance(1);
    EXPECT_EQ(board("week")["rows"], json::array());
    EXPECT_EQ(board("week")["own"]["place"], 0);
    EXPECT_EQ(board("rating")["rows"].size(), 2u);
    config_.set("rating.leaderboard_cache_seconds", "5");
    play("G-2", 20);
    // The empty week page was read at the moment of the game, so with the period now 5 seconds it
    // is due again here. The stake of 20 gives 40 - 4 = 36, with nothing carried over from last
    // week's 90.
    clock_.advance(5);
    EXPECT_EQ(board("week")["rows"][0]["value"], 36);
}

TEST_F(ServiceOnClock, PlayerActionsAreCountedPerUserWithinTheWindow) {
    config_.set("rate.player_actions_per_user", "3");
    std::string token = registerAndLogin("9200000013");
    std::string other = registerAndLogin("9200000014");
    auto idOf = [&](const std::string& t) {
        return std::to_string(call("USER_INFO", {{"token", t}}, t)["data"]["user"][0]["id"].get<std::int64_t>());
    };
    const std::string id = idOf(token);
    // Rounds the time down to a multiple of 60, for example 1000 to 960. The four calls then share
    // one window, and advancing by 60 lands on the first second of the next.
    clock_.set(clock_.now() - clock_.now() % 60); // the start of a window
    for (int i = 0; i < 3; ++i) EXPECT_EQ(call("PROFILE", {{"user_id", id}}, token)["status"], "OK");
    auto refused = call("PROFILE", {{"user_id", id}}, token);
    EXPECT_EQ(refused["status"], "NOT_OK");
    EXPECT_EQ(refused["message"], "Too many requests. Please try again later.");
    // Another action and another user count apart.
    EXPECT_EQ(call("LEADERBOARD", {{"user_id", id}, {"board", "rating"}}, token)["status"], "OK");
    EXPECT_EQ(call("PROFILE", {{"user_id", idOf(other)}}, other)["status"], "OK");
    clock_.advance(60);
    EXPECT_EQ(call("PROFILE", {{"user_id", id}}, token)["status"], "OK");
}

TEST_F(ServiceOnClock, ARequestKeyIsKeptADayWithItsFirstAnswer) {
    clock_.set(1'700'006'400); // midnight UTC
    std::string token = registerAndLogin("9200000007");
    std::string id = std::to_string(call("USER_INFO", {{"token", token}}, token)["data"]["user"][0]["id"].get<int>());
    // Sends the same key every time, as an app repeating one request would.
    auto reward = [&] {
        return call("VIDEO_REWARD", {{"user_id", id}, {"request_key", "one-video-watched-01"}}, token);
    };
    EXPECT_EQ(reward()["message"], "You earned 5 coins.");
    // Changing the amount tells a repeated answer from a new grant: a replay still says 5, a fresh
    // reward would say 7.
    config_.set("wallet.video_reward_coins", "7");
    clock_.advance(86399);
    EXPECT_EQ(reward()["message"], "You earned 5 coins.") << "the first answer, nothing granted again";
    EXPECT_EQ(call("USER_INFO", {{"token", token}}, token)["data"]["user"][0]["deposit_coin"], 5);
    clock_.advance(1);
    EXPECT_EQ(reward()["message"], "You earned 7 coins.") << "a day on, the key is new";
    // The first 5 and the new 7; the replay in between added nothing.
    EXPECT_EQ(call("USER_INFO", {{"token", token}}, token)["data"]["user"][0]["deposit_coin"], 12);
}

TEST_F(ServiceOnClock, StoredPasswordsAndTokensAreHashes) {
    std::string token = registerAndLogin("9200000006");
    const auto& db = store_.db();
    // A find from the end limited to position 0 tests whether the text starts with this prefix.
    EXPECT_EQ(db.value("SELECT password_hash FROM users").rfind("$argon2id$", 0), 0u);
    // Looking up the token exactly as the client holds it must match no row.
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM tokens WHERE hash = $1", {token}), "0");
    // The quotes are part of the search, so it looks for a JSON member of exactly that name; a
    // longer name that begins the same way would not match.
    for (const auto& row : db.rows("SELECT data FROM otps")) EXPECT_EQ(row[0].find("\"password\""), std::string::npos);
}

TEST(ConfigStore, SetKeepsTheKindOfEachValue) {
    fs::path dir = fs::temp_directory_path() / ("talvine-config-" + server::crypto::randomHex(6));
    fs::create_directories(dir);
    server::ConfigStore cfg(backend::defaultConfig(), "", (dir / "config.json").string());
    // The kind comes from the default value, not from how the text looks: "2.0" stays text here,
    // while "1" below becomes a number and the ads text is parsed into an object.
    cfg.set("game_constrains.app_version", "2.0");
    cfg.set("FORCE_UPDATE", "1");
    cfg.set("ads", R"({"status":1,"ad":[{"image":"http://127.0.0.1/a.png","link":"http://x"}]})");
    // Refused in turn: text for a number, an array for an object, a path the defaults do not have,
    // and a path with an empty part.
    EXPECT_THROW(cfg.set("FORCE_UPDATE", "yes"), std::runtime_error);
    EXPECT_THROW(cfg.set("ads", "[1,2]"), std::runtime_error);
    EXPECT_THROW(cfg.set("Game_Price.ONLINE.9.price", "5"), std::runtime_error);
    EXPECT_THROW(cfg.set("a..b", "5"), std::runtime_error);
    auto eff = cfg.effective();
    EXPECT_EQ(eff["game_constrains"]["app_version"], "2.0");
    EXPECT_EQ(eff["game_constrains"]["game_running"], 1); // siblings keep their defaults
    EXPECT_EQ(eff["FORCE_UPDATE"], 1);
    EXPECT_EQ(eff["ads"]["ad"][0]["link"], "http://x");
    // A broken overrides file is ignored, not fatal.
    std::ofstream(dir / "config.json") << "{ not json";
    cfg.reload();
    // Back to the default 0, not the 1 set above: an unreadable file drops the overrides instead
    // of keeping the last good ones.
    EXPECT_EQ(cfg.snapshot().root->at("FORCE_UPDATE"), 0);
    fs::remove_all(dir);
}

} // namespace

namespace {

TEST(SqliteStoreSchema, OpensItsOwnFileAgainAndRefusesANewerOne) {
    fs::path dir = fs::temp_directory_path() / ("talvine-schema-" + server::crypto::randomHex(6));
    fs::create_directories(dir);
    std::string path = (dir / "talvine.db").string();
    {
        // The inner scope closes this store before the file is opened again. The usage row is
        // there to be counted later, as proof that reopening kept the data.
        backend::SqliteStore store(path, 1);
        store.addUsage({{"d", "Open App", "1.0", 1}});
    }
    {
        backend::SqliteStore again(path, 1); // migrations already applied: nothing runs twice
        EXPECT_EQ(again.ledgerTotals().entries, 0);
        server::sql::Database db(path);
        EXPECT_EQ(db.userVersion(), backend::SqliteStore::schemaVersion());
        EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM usage_log"), 1);
        // Marks the file as one schema version ahead of what this code knows, so the next open
        // must throw rather than work on tables it may not understand.
        db.setUserVersion(backend::SqliteStore::schemaVersion() + 1);
    }
    EXPECT_THROW(backend::SqliteStore(path, 1), std::runtime_error);
    fs::remove_all(dir);
}

} // namespace
