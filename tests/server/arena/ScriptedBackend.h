#pragma once
// A backend's internal API scripted for the arena's tests where the real one gives no ratings: a login
// token "rated:ID:RATING" belongs to user ID of that rating ("plain:ID": no rating in the reply), every
// stake is taken, and a won game's settlement carries both players' new ratings (+12 and -12).
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ArenaClient.h"
#include "LoopbackServer.h"
#include "arena/Arena.h"
#include "common/ServerClock.h"

namespace talvine::test {

class ScriptedBackend {
public:
    using Server = testsupport::LoopbackServer;

    ScriptedBackend() : server_([this](const Server::ExchangePtr& e) { answer(e); }) {}
    unsigned short port() const { return server_.port(); }

private:
    void answer(const Server::ExchangePtr& e) {
        const nlohmann::json body = nlohmann::json::parse(e->body(), nullptr, false);
        const std::string op = e->target().substr(e->target().rfind("/v1/") + 4);
        nlohmann::json data = nlohmann::json::object();
        if (op == "token") {
            const std::string token = body.value("token", "");
            const auto colon = token.find(':'), second = token.find(':', colon + 1);
            data = {{"id", std::stoll(token.substr(colon + 1, second - colon - 1))}, {"name", "P"}, {"image", ""}};
            if (token.rfind("rated:", 0) == 0) data["rating"] = std::stoi(token.substr(second + 1));
        } else if (op == "game/start") {
            std::lock_guard lock(mutex_);
            games_[body.value("game_id", "")] = body;
            data = body;
            data["status"] = "running";
        } else if (op == "game/finish") {
            std::lock_guard lock(mutex_);
            data = games_[body.value("game_id", "")];
            const std::int64_t stake = data.value("stake", std::int64_t{0});
            if (body.value("result", "") == "win") {
                const std::int64_t winner = body.value("winner", std::int64_t{0});
                data["status"] = "won";
                data["winner"] = winner;
                data["winning_amount"] = stake * 2 * 9 / 10;
                data["ratings"] = nlohmann::json::array();
                for (const auto& id : data["players"])
                    data["ratings"].push_back(
                        {{"id", id}, {"rating", id == winner ? 1512 : 1488}, {"change", id == winner ? 12 : -12}});
            } else {
                data["status"] = body.value("result", "");
            }
        }
        Server::reply(e, 200, nlohmann::json{{"status", "OK"}, {"data", data}}.dump(), "application/json");
    }

    std::mutex mutex_;
    std::map<std::string, nlohmann::json> games_;
    Server server_; // last: it answers from its thread until it goes
};

// The arena in-process on a hand-advanced clock against the scripted backend.
class ScriptedArenaFixture : public ::testing::Test {
public:
    void SetUp() override {
        clock = std::make_shared<server::ManualClock>();
        arena::ArenaOptions o;
        o.backendUrl = "http://127.0.0.1:" + std::to_string(backend.port());
        o.internalSecret = "scripted";
        o.settings.idleSeconds = 100000;
        o.settings.handshakeSeconds = 100000;
        o.settings.messagesPerSecond = 1000;
        o.settings.messageBurst = 100000;
        o.settings.recoverySeconds = 100000;
        hall = std::make_unique<arena::Arena>(o, clock);
        hall->start();
    }

    // A connected client of user id with that rating (none: the reply carries no rating).
    std::unique_ptr<ArenaClient> rated(std::int64_t id, int rating = -1) {
        auto c = std::make_unique<ArenaClient>(hall->port());
        const std::string token =
            rating < 0 ? "plain:" + std::to_string(id) : "rated:" + std::to_string(id) + ":" + std::to_string(rating);
        auto f = c->connect(std::to_string(id), token);
        EXPECT_EQ(f.code, 0) << f.error;
        return c;
    }

    ScriptedBackend backend;
    std::shared_ptr<server::ManualClock> clock;
    std::unique_ptr<arena::Arena> hall;
};

} // namespace talvine::test
