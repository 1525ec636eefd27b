#pragma once
// The wallet screens in the real lobby, against a stand-in backend on loopback that answers each
// action as the test says. A logged-in player with Coin 500 and DepositCoin 30; usage actions and
// refreshes are recorded, not sent.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "WalletServer.h"

namespace talvine::testing {

struct WalletFixture : ::testing::Test {
    WalletServer server;
    AppHarness app{server.url(), "k3y", AppHarness::scratch("wallet")};

    void SetUp() override {
        app.recordUsage = app.recordRefreshes = true;
        app.launch("Offline");
        app.engine.frame(0);
        core::UserController& user = app.user();
        user.ID = 42;
        user.Name = "Asha";
        user.Coin = 500;
        user.DepositCoin = 30;
        app.config().MinimumCoinLimit = 100;
        app.engine.loadSceneNow("Lobby");
        app.engine.frame(0);
    }

    // Replies arrive over a real socket; frames that do not move the clock wait for them.
    bool settle(const std::function<bool()>& done) { return app.settleWithoutTime(done); }
    bool settleRequests(const std::string& tag, std::size_t n) {
        return settle([&] { return server.count(tag) >= n; });
    }
    // The message box as (title, text); empty while it is hidden.
    std::pair<std::string, std::string> box() { return app.messageBox(); }
    void closeBox() {
        if (auto* panel = lobby::MessagePanel::getInstance()) panel->hidePanel();
    }
};

} // namespace talvine::testing
