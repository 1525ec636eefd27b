// Buttons as the player sees them on the real screens: held down, a button shows it; one that cannot
// be used looks it, and a locked table's Play button, which still says why, looks it too.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "platform/ui/Button.h"

namespace talvine::testing {
namespace {

const std::string kTables = "Canvas/TablePricePanel/Card/Tables";

struct ButtonLooks : AppTest {
    void SetUp() override {
        launch("Offline"); // carries the app state; the lobby is built with the tables below
        engine.frame(0);
        user().ID = 42;
        user().Name = "Asha";
        user().Coin = 500;
        config().TablePrice = nlohmann::json::parse(R"({"ONLINE":[{"price":10,"ON":1},{"price":50,"ON":0}]})");
        engine.loadSceneNow("Lobby");
        engine.frame(0);
    }
    ui::Button& button(const std::string& path) { return *object(path).getComponent<ui::Button>(); }
    void press(const std::string& path) {
        const auto answer = send({{"cmd", "press"}, {"path", path}});
        ASSERT_TRUE(answer["ok"].get<bool>()) << answer.dump();
    }
};

TEST_F(ButtonLooks, AButtonHeldDownShowsItUntilTheTapLiftsIt) {
    press("Canvas/Modes/PlayOnline");
    EXPECT_TRUE(button("Canvas/Modes/PlayOnline").pressed());
    screenshot("button-held.png");
    EXPECT_FALSE(shown("Canvas/TablePricePanel")) << "a press alone opens nothing";
    tap("Canvas/Modes/PlayOnline");
    EXPECT_FALSE(button("Canvas/Modes/PlayOnline").pressed());
    EXPECT_TRUE(shown("Canvas/TablePricePanel"));
}

TEST_F(ButtonLooks, ALockedTablesPlayButtonLooksDisabledAndStillSaysWhyWhenTapped) {
    tap("Canvas/Modes/PlayOnline");
    EXPECT_FALSE(button(kTables + "/PlayButton").looksDisabled()) << "an open table";
    tap(kTables + "/Prices/Price 50");
    engine.frame(0);
    screenshot("table-locked.png");
    EXPECT_TRUE(button(kTables + "/PlayButton").looksDisabled());
    tap(kTables + "/PlayButton");
    EXPECT_EQ(messageBox().first, "Error");
    EXPECT_FALSE(messageBox().second.empty()) << "the lock is explained";
    EXPECT_FALSE(shown("Canvas/TablePricePanel/OnlinePanel"));
    tap("MessagePanel/Panel/Card/Ok");

    tap(kTables + "/Prices/Price 10");
    EXPECT_FALSE(button(kTables + "/PlayButton").looksDisabled());
}

} // namespace
} // namespace talvine::testing
