#pragma once
// The lobby's panels that ask the backend, against a stand-in backend on loopback that answers each
// action as the test says. A logged-in player, Asha (id 42, "Avatar (3)"), in the lobby; usage actions
// are recorded, and refreshes too unless a test sends them.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "WalletServer.h"

namespace talvine::testing {

struct LobbyBackendFixture : ::testing::Test {
    WalletServer server;
    AppHarness app{server.url(), "k3y", AppHarness::scratch("lobby-backend")};

    static constexpr int kMe = 42;

    // Runs before the lobby opens (what the stand-in answers from the start).
    virtual void prepare() {}

    void SetUp() override {
        app.recordUsage = app.recordRefreshes = true;
        prepare();
        app.launch("Offline");
        app.engine.frame(0);
        core::UserController& user = app.user();
        user.ID = kMe;
        user.Name = "Asha";
        user.Avatar = "Avatar (3)";
        user.Coin = 500;
        app.engine.loadSceneNow("Lobby");
        app.engine.frame(0);
    }

    // Replies arrive over a real socket; frames that do not move the clock wait for them.
    bool settle(const std::function<bool()>& done) { return app.settleWithoutTime(done); }
    bool settleRequests(const std::string& tag, std::size_t n) {
        return settle([&] { return server.count(tag) >= n; });
    }
    static std::string ok(const nlohmann::json& data, const std::string& message = "") {
        return nlohmann::json{{"status", "OK"}, {"message", message}, {"data", data}}.dump();
    }
    static std::string notOk(const std::string& message) {
        return nlohmann::json{{"status", "NOT_OK"}, {"message", message}, {"data", nlohmann::json::array()}}.dump();
    }
};

} // namespace talvine::testing
