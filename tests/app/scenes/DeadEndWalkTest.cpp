// No screen is a dead end: every registered scene, loaded in automation mode, offers a tappable way
// back or on, and taking it leaves the scene. The forced update screen is the one exception its
// design intends: its only way is the store page. A scene added without saying how the player
// leaves it fails here.
#include <map>

#include <gtest/gtest.h>

#include "AppHarness.h"

namespace talvine::testing {
namespace {

using nlohmann::json;

struct WayOut {
    std::vector<json> steps; // automation commands, each must succeed
    std::string leadsTo;     // the scene it reaches
    std::function<void(AppHarness&)> arrange = {};
};

json tap(const std::string& path) {
    return {{"cmd", "tap"}, {"path", path}};
}
json type(const std::string& path, const std::string& text) {
    return {{"cmd", "type"}, {"path", path}, {"text", text}};
}

const std::string kStore = "https://play.example.com/store/apps/details?id=talvine";

TEST(DeadEndWalk, EveryRegisteredSceneOffersATappableWayOut) {
    // A backend that cannot be reached: what asks it leads to the offline screen, as in the field.
    AppHarness app("http://127.0.0.1:9/public/V0.5/", "walk-key", AppHarness::scratch("walk"));
    app.recordUsage = app.recordRefreshes = true;
    const std::map<std::string, WayOut> ways = {
        {"Register",
         {{type("Canvas/RegisterPanel/Name", "Asha"), type("Canvas/RegisterPanel/Mobile", "9876543210"),
           type("Canvas/RegisterPanel/Password", "open sesame"), tap("Canvas/RegisterPanel/RegisterButton")},
          "Offline"}},
        {"Lobby", {{tap("Canvas/Modes/TwoPlayers"), tap("Canvas/TwoPlayerPanel/Card/Play")}, "Board"}},
        {"Board", {{tap("Canvas/Back"), tap("Canvas/LeaveQuestion/Card/Leave")}, "Lobby"}},
        {"Offline", {{tap("Canvas/Card/PlayTwoPlayers"), tap("Canvas/TwoPlayerPanel/Card/Play")}, "Board"}},
        {"ShareEarn", {{tap("Canvas/Back")}, "Lobby"}},
        {"MaintainaceScene", {{tap("Canvas/Card/Retry")}, "Offline", [](AppHarness& a) { a.recordRefreshes = false; }}},
        {"NewGameVersion",
         {{tap("Canvas/Card/Update")}, "", [](AppHarness& a) { a.config().UpdatedLinkForApp = kStore; }}},
        {"LobiScene", {{}, "Lobby"}},
        {"Showcase", {{tap("Canvas/Quit")}, "Register"}},
    };
    const auto scenes = app.engine.sceneNames();
    ASSERT_FALSE(scenes.empty());
    for (const std::string& scene : scenes) {
        SCOPED_TRACE(scene);
        auto way = ways.find(scene);
        ASSERT_NE(way, ways.end()) << "a registered scene without a way out";
        auto loaded = app.send({{"cmd", "load"}, {"scene", scene}});
        ASSERT_TRUE(loaded["ok"].get<bool>()) << loaded.dump();
        app.recordRefreshes = true;
        if (way->second.arrange) way->second.arrange(app);
        app.engine.frame(0);
        for (const json& step : way->second.steps) {
            auto answer = app.send(step);
            ASSERT_TRUE(answer["ok"].get<bool>()) << step.dump() << ": " << answer.dump();
        }
        if (way->second.leadsTo.empty()) { // the forced update: to the store, and the screen stays
            EXPECT_EQ(app.opened.back(), kStore);
            app.engine.advance(1);
            EXPECT_EQ(app.engine.activeSceneName(), scene);
            continue;
        }
        EXPECT_TRUE(app.settle([&] { return app.engine.activeSceneName() != scene; })) << "still on " << scene;
        EXPECT_EQ(app.engine.activeSceneName(), way->second.leadsTo);
    }
}

} // namespace
} // namespace talvine::testing
