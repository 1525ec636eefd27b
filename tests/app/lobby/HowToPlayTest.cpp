// The short rules before a player's first game, from every launch, and again from the settings.
#include "lobby/HowToPlay.h"

#include "LobbyFixture.h"

namespace talvine::testing {
namespace {

// Follows the rules pop-up that stands between a game's button and the panel that button opens.
// SetUp() removes SeenKey, so the first game button shows the pop-up, and going through it,
// skipping it or closing it stores "1" under that key. Later games then open directly. The
// settings show the same pages whatever the key says, with no game behind them.
struct Rules : LobbyFixture {
    void SetUp() override {
        LobbyFixture::SetUp();
        prefs().deleteKey(lobby::HowToPlay::SeenKey); // a player who has never opened a game
    }
    // Tries the pages in their order and returns the first one shown, or an empty string when none
    // is.
    std::string page() {
        for (const char* name : {"Drop", "Connect", "Online"})
            if (shown(std::string("Canvas/HowToPlay/Card/") + name)) return name;
        return "";
    }
};

TEST_F(Rules, TheFirstGameOpensThroughThreePagesAndLaterOnesAtOnce) {
    openLobby();
    tap("Canvas/Modes/VsComputer");
    ASSERT_TRUE(shown("Canvas/HowToPlay"));
    EXPECT_FALSE(shown("Canvas/LevelPanel")) << "the game waits for the rules";
    std::vector<std::string> pages;
    for (int i = 0; i < 3; ++i) {
        // Noted before the tap, because the tap turns the page. The third tap, on "Play", closes
        // the rules and opens the panel that was waiting.
        pages.push_back(page());
        screenshot("how-to-play-" + std::to_string(i + 1) + ".png");
        EXPECT_EQ(text("Canvas/HowToPlay/Card/Next/Text"), i < 2 ? "Next" : "Play");
        tap("Canvas/HowToPlay/Card/Next");
    }
    EXPECT_EQ(pages, (std::vector<std::string>{"Drop", "Connect", "Online"}));
    EXPECT_FALSE(shown("Canvas/HowToPlay"));
    EXPECT_TRUE(shown("Canvas/LevelPanel"));
    EXPECT_EQ(prefs().getString(lobby::HowToPlay::SeenKey), "1");

    // Remembered: every game opens at once from now on, also after the app starts again.
    tap("Canvas/LevelPanel/Card/Close");
    openLobby();
    // A different game from the first one: the key is shared by all of them, not kept for each
    // button.
    tap("Canvas/Modes/TwoPlayers");
    EXPECT_FALSE(shown("Canvas/HowToPlay"));
    EXPECT_TRUE(shown("Canvas/TwoPlayerPanel"));
}

TEST_F(Rules, SkipOpensTheGameAndCloseOpensNothing) {
    struct Case {
        const char* control;
        bool opens;
    };
    for (const Case& c : {Case{"Skip", true}, Case{"Close", false}}) {
        // The round before has stored "1"; without this the second round would go straight to the
        // game.
        prefs().deleteKey(lobby::HowToPlay::SeenKey);
        openLobby();
        tap("Canvas/Modes/PlayOnline");
        ASSERT_TRUE(shown("Canvas/HowToPlay")) << c.control;
        EXPECT_FALSE(shown("Canvas/TablePricePanel"));
        tap(std::string("Canvas/HowToPlay/Card/") + c.control);
        EXPECT_FALSE(shown("Canvas/HowToPlay"));
        EXPECT_EQ(shown("Canvas/TablePricePanel"), c.opens) << c.control;
        EXPECT_EQ(prefs().getString(lobby::HowToPlay::SeenKey), "1") << "seen either way";
    }
    // The back key is the pop-up's close.
    prefs().deleteKey(lobby::HowToPlay::SeenKey);
    openLobby();
    tap("Canvas/Modes/PrivateTable");
    ASSERT_TRUE(shown("Canvas/HowToPlay"));
    EXPECT_TRUE(send({{"cmd", "key"}, {"key", "escape"}})["closed"].get<bool>());
    EXPECT_FALSE(shown("Canvas/HowToPlay"));
}

TEST_F(Rules, TheOfflineScreensGamesComeThroughTheRulesToo) {
    // The lobby is not opened here: the fixture begins on the offline screen, which has its own
    // game buttons.
    tap("Canvas/Card/PlayTwoPlayers");
    ASSERT_TRUE(shown("Canvas/HowToPlay"));
    tap("Canvas/HowToPlay/Card/Skip");
    EXPECT_TRUE(shown("Canvas/TwoPlayerPanel"));
}

TEST_F(Rules, TheSettingsShowThemAgainWithNothingAfter) {
    // Marked as seen, to show that the settings button does not depend on the key.
    prefs().setString(lobby::HowToPlay::SeenKey, "1");
    openLobby();
    object("Canvas/SettingPanel").setActive(true);
    engine.frame(0);
    tap("Canvas/SettingPanel/Card/HowToPlay");
    ASSERT_TRUE(shown("Canvas/HowToPlay"));
    EXPECT_EQ(page(), "Drop");
    EXPECT_FALSE(shown("Canvas/HowToPlay/Card/Skip")) << "no game waits";
    tap("Canvas/HowToPlay/Card/Next");
    tap("Canvas/HowToPlay/Card/Next");
    EXPECT_EQ(page(), "Online");
    // The last page says "Done" where it says "Play" before a game.
    EXPECT_EQ(text("Canvas/HowToPlay/Card/Next/Text"), "Done");
    tap("Canvas/HowToPlay/Card/Next");
    EXPECT_FALSE(shown("Canvas/HowToPlay"));
    EXPECT_TRUE(shown("Canvas/SettingPanel")) << "back where the player was";
    // Nothing may be left waiting from a game button, so no game's panel opens after the last
    // page.
    EXPECT_FALSE(shown("Canvas/LevelPanel"));
    EXPECT_FALSE(shown("Canvas/TablePricePanel"));
}

} // namespace
} // namespace talvine::testing
