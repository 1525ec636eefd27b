// The message box, the loading icon, the music player, the settings panel and the menu, in the
// real lobby scene.
#include "LobbyFixture.h"
#include "lobby/LoadingPanel.h"
#include "lobby/MenuPanel.h"
#include "platform/ui/Input.h"
#include "scenes/LobbyPanels.h"

namespace talvine::testing {
namespace {

using Panels = LobbyFixture;

TEST_F(Panels, TheMessageBoxShowsOnlyTheLatestMessageAndOneCloseHidesIt) {
    openLobby();
    // The box has a path of its own, outside "Canvas", because it is a root object and not part of
    // the lobby scene.
    lobby::MessagePanel& box = *lobby::MessagePanel::getInstance();
    EXPECT_FALSE(shown("MessagePanel/Panel"));
    box.showMessage("Error", "That code is not right. Please try again.");
    // Called while the first message is still up: it replaces title and detail in place and
    // nothing is queued, so a single Ok is enough.
    box.showMessage("Success", "Password changed");
    EXPECT_TRUE(shown("MessagePanel/Panel"));
    EXPECT_EQ(text("MessagePanel/Panel/Card/Ribbon/Title"), "Success");
    EXPECT_EQ(text("MessagePanel/Panel/Card/Detail"), "Password changed");
    tap("MessagePanel/Panel/Card/Ok");
    EXPECT_FALSE(shown("MessagePanel/Panel"));
    // The box lies above the scene: while it is open, the lobby below takes no taps.
    box.showMessage("Error", "x");
    std::string error;
    // ui::tapObject is used directly because its refusal is the result wanted here.
    EXPECT_FALSE(ui::tapObject(engine, object("Canvas/Modes/VsComputer"), error));
}

TEST_F(Panels, TheFirstMessageBoxAndMusicPlayerLiveOnAndLaterCopiesAreDestroyed) {
    // Both are fetched before any lobby is opened: the offline screen has already created them.
    lobby::MessagePanel* box = lobby::MessagePanel::getInstance();
    lobby::MusicController* music = lobby::MusicController::getInstance();
    ASSERT_TRUE(box && music);
    // Left open on purpose, so the loads below also show that a message on screen survives a
    // change of scene.
    box->showMessage("Error", "kept");
    // "Lobby" comes twice and "Offline", where the first box was made, is loaded again, so scenes
    // that bring their own copies are met more than once.
    for (const char* scene : {"Lobby", "Board", "Offline", "Lobby"}) {
        engine.loadSceneNow(scene);
        // Lets the new scene start and a surplus copy go before the roots are counted.
        engine.advance(0.05);
        EXPECT_EQ(lobby::MessagePanel::getInstance(), box) << scene;
        EXPECT_EQ(lobby::MusicController::getInstance(), music) << scene;
        int boxes = 0;
        // Each comparison adds 0 or 1. A copy that was not destroyed would be a second root of the
        // same name and make the count 2.
        for (engine::GameObject* root : engine.roots()) boxes += root->name() == "MessagePanel";
        EXPECT_EQ(boxes, 1) << scene;
    }
    EXPECT_TRUE(box->shown());
    EXPECT_EQ(text("MessagePanel/Panel/Card/Detail"), "kept");
}

TEST_F(Panels, TheLoadingIconTurnsSixDegreesClockwiseEachFixedStepWhileShown) {
    openLobby();
    engine::GameObject& spinner = scenes::loadingIcon(object("Canvas"), {0, 0});
    engine::GameObject& icon = *spinner.find("Icon");
    engine.advance(0.02); // one fixed step
    EXPECT_FLOAT_EQ(icon.rotation, 6);
    // 0.5 s at 0.02 s a step is 25 steps: 6 + 25 * 6 = 156 degrees.
    engine.advance(0.5); // 25 more
    EXPECT_FLOAT_EQ(icon.rotation, 156);
    engine.advance(0.8); // a whole turn wraps round
    // 0.8 s is 40 steps, or 240 degrees: 156 + 240 = 396, which wraps to 36. The tolerance leaves
    // room for float rounding.
    EXPECT_NEAR(icon.rotation, std::fmod(156 + 40 * 6, 360), 1e-3);
    const float before = icon.rotation;
    spinner.setActive(false);
    // A hidden icon must stand still. The 50 steps in this second would turn it by 300 degrees,
    // which is no whole turn, so any movement would show.
    engine.advance(1.0);
    EXPECT_FLOAT_EQ(icon.rotation, before);
    // Without an icon it does nothing at all.
    spinner.getComponent<lobby::LoadingPanel>()->loadIcon = nullptr;
    spinner.setActive(true);
    engine.advance(0.1);
    EXPECT_FLOAT_EQ(icon.rotation, before);
}

// A fixture of its own, because the setting must be in the store before launch() builds the first
// scene, and prepareStore() is the only hook that runs that early.
struct MusicOnAtStart : LobbyFixture {
    void prepareStore() override { prefs().setString("MUSIC", "1"); }
};

TEST_F(MusicOnAtStart, TheMusicStartsWithTheFirstPlayerAndIsNotRestartedByCopies) {
    // Checked before the lobby is opened: the theme already started at the offline screen.
    ASSERT_EQ(audio::playedClips().size(), 1u);
    EXPECT_EQ(audio::playedClips()[0].clip, "music/theme");
    EXPECT_TRUE(audio::playedClips()[0].loop);
    EXPECT_TRUE(lobby::MusicController::getInstance()->playing());
    openLobby();
    engine.advance(0.1);
    // A copy that began to play before being destroyed would have added a second entry.
    EXPECT_EQ(audio::playedClips().size(), 1u);
    EXPECT_TRUE(lobby::MusicController::getInstance()->playing());
}

// Unlike MusicOnAtStart, nothing here writes MUSIC, and without a stored "1" the player does not
// start.
TEST_F(Panels, WithTheMusicSwitchedOffThePlayerStaysSilent) {
    EXPECT_TRUE(audio::playedClips().empty());
    EXPECT_FALSE(lobby::MusicController::getInstance()->playing());
}

// The base SetUp() has to come first, since it launches the engine. The panel is then activated
// directly, so these tests neither depend on the menu nor have it open underneath.
struct Settings : LobbyFixture {
    void SetUp() override {
        LobbyFixture::SetUp();
        openLobby();
        object("Canvas/SettingPanel").setActive(true);
    }
    // Reads the store itself rather than asking GameManager, so a test sees what was really
    // written.
    std::string stored(const char* key) { return prefs().getString(key); }
    std::string switchPicture(const std::string& row) { return sprite("Canvas/SettingPanel/Card/" + row + "/Switch"); }
};

TEST_F(Settings, EachSwitchStoresOneOrZeroAndShowsItsPicture) {
    struct Case {
        const char* row;
        const char* key;
        // GameManager has a getter and a setter under the same name. This pointer type picks the
        // const getter out of the overloads.
        bool (core::GameManager::*read)() const;
    };
    for (const Case& c :
         {Case{"Sound", "SOUND", &core::GameManager::Sound}, Case{"Music", "MUSIC", &core::GameManager::Music},
          Case{"Vibration", "VIBRATION", &core::GameManager::Vibration}}) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(switchPicture(c.row), "images/switch-off");
        tap(std::string("Canvas/SettingPanel/Card/") + c.row + "/Switch");
        // One tap has to reach three places: the stored value, GameManager's getter and the
        // picture.
        EXPECT_EQ(stored(c.key), "1");
        EXPECT_TRUE((gm().*c.read)());
        EXPECT_EQ(switchPicture(c.row), "images/switch-on");
        tap(std::string("Canvas/SettingPanel/Card/") + c.row + "/Switch");
        // Off is written as "0"; the key is not removed.
        EXPECT_EQ(stored(c.key), "0");
        EXPECT_EQ(switchPicture(c.row), "images/switch-off");
    }
}

TEST_F(Settings, ShowingThePanelReadsTheStoredSettings) {
    // SetUp() has already shown the panel, and the settings are read when it is shown, so it has
    // to be hidden while they change.
    object("Canvas/SettingPanel").setActive(false);
    gm().Sound(true);
    // Written past GameManager to get a value into the store that the switches themselves never
    // write.
    prefs().setString("VIBRATION", "true"); // only "1" is on
    object("Canvas/SettingPanel").setActive(true);
    EXPECT_EQ(switchPicture("Sound"), "images/switch-on");
    EXPECT_EQ(switchPicture("Music"), "images/switch-off");
    EXPECT_EQ(switchPicture("Vibration"), "images/switch-off");
}

TEST_F(Settings, SwitchingMusicOnPlaysItAtOnceAndOffStopsIt) {
    ASSERT_TRUE(audio::playedClips().empty());
    tap("Canvas/SettingPanel/Card/Music/Switch");
    ASSERT_EQ(audio::playedClips().size(), 1u);
    EXPECT_EQ(audio::playedClips()[0].clip, "music/theme");
    EXPECT_TRUE(lobby::MusicController::getInstance()->playing());
    tap("Canvas/SettingPanel/Card/Music/Switch");
    // playedClips() records starts and keeps its entry after a stop, so only playing() can tell
    // that the music is off.
    EXPECT_FALSE(lobby::MusicController::getInstance()->playing());
    // Vibration and sound leave the music alone.
    tap("Canvas/SettingPanel/Card/Vibration/Switch");
    tap("Canvas/SettingPanel/Card/Sound/Switch");
    EXPECT_EQ(audio::playedClips().size(), 1u);
}

TEST_F(Settings, LogOutAsksThenClearsTheStoreHidesThePanelAndLeavesForTheLogin) {
    prefs().setString("TOKEN", "t0k3n");
    gm().Sound(true);
    user().ID = 42;
    user().Mobile = "9876543210";
    tap("Canvas/SettingPanel/Card/LogOut");
    EXPECT_TRUE(shown("Canvas/SettingPanel/LogOutQuestion"));
    EXPECT_EQ(stored("TOKEN"), "t0k3n") << "nothing happens before the answer";
    tap("Canvas/SettingPanel/LogOutQuestion/Card/Confirm");
    EXPECT_FALSE(shown("Canvas/SettingPanel"));
    EXPECT_EQ(gm().accountEntry().loginFirst, true);
    // The number is handed to the login through accountEntry(), which outlives the clearing of the
    // store and the reset of the user.
    EXPECT_EQ(gm().accountEntry().mobile, "9876543210");
    EXPECT_EQ(stored("TOKEN"), "");
    // The sound setting was switched on above and is gone too: logging out empties the whole
    // store, not just the token.
    EXPECT_FALSE(gm().Sound());
    EXPECT_EQ(gm().match().CurrentUser->ID, -1);
    EXPECT_EQ(nextScene(), "Register");
}

TEST_F(Settings, TheCloseButtonHidesThePanel) {
    tap("Canvas/SettingPanel/Card/Close");
    EXPECT_FALSE(shown("Canvas/SettingPanel"));
}

struct Menu : LobbyFixture {
    const std::vector<std::string> subPanels{"TransactionPanel", "WithDrawPanel", "ChangePasswordPanel", "AddCashPanel",
                                             "SettingPanel"};
    void SetUp() override {
        LobbyFixture::SetUp();
        openLobby();
        tap("Canvas/TopBar/Menu");
        // Drops what showing the lobby reported, so each test sees its own actions only.
        usage.clear();
    }
    lobby::MenuPanel& menu() { return *object("Canvas/MenuPanel").getComponent<lobby::MenuPanel>(); }
    // Goes through subPanels in order and returns every open one, so comparing with a one-element
    // list proves both that the panel opened and that the other four are closed.
    std::vector<std::string> openPanels() {
        std::vector<std::string> open;
        for (const auto& p : subPanels)
            if (shown("Canvas/" + p)) open.push_back(p);
        return open;
    }
};

TEST_F(Menu, EachEntryReportsItsActionThenOpensItsPanel) {
    struct Case {
        const char* button;
        const char* action;
        const char* panel;
    };
    for (const Case& c :
         {Case{"Transactions", "Transaction", "TransactionPanel"}, Case{"Withdraw", "WithDraw", "WithDrawPanel"},
          Case{"ChangePassword", "ChangePassword", "ChangePasswordPanel"}, Case{"AddCash", "Add Cash", "AddCashPanel"},
          Case{"Settings", "Setting", "SettingPanel"}}) {
        SCOPED_TRACE(c.button);
        usage.clear();
        // Sub-panels cover the menu: close the open one the way the player would, by its own state.
        for (const auto& p : subPanels) object("Canvas/" + p).setActive(false);
        tap(std::string("Canvas/MenuPanel/Card/") + c.button);
        EXPECT_EQ(usage, std::vector<std::string>{c.action});
        EXPECT_EQ(openPanels(), std::vector<std::string>{c.panel});
        EXPECT_TRUE(shown("Canvas/MenuPanel"));
    }
}

TEST_F(Menu, OpeningAnEntryClosesTheOthersAndOtherIndexesOnlyClose) {
    // OpenMenu() counts from 1 in the order of subPanels, so 5 is the settings panel. It is called
    // directly because an open sub-panel covers the menu's buttons.
    menu().OpenMenu(3);
    menu().OpenMenu(5);
    EXPECT_EQ(openPanels(), std::vector<std::string>{"SettingPanel"});
    usage.clear();
    for (int index : {6, -1}) {
        // Opens a panel in each round, so that there is something for the out-of-range index to
        // close; its report is then cleared.
        menu().OpenMenu(2);
        usage.clear();
        menu().OpenMenu(index);
        EXPECT_TRUE(openPanels().empty()) << index;
        EXPECT_TRUE(usage.empty()) << index;
    }
}

TEST_F(Menu, ShowingTheMenuClosesWhatWasLeftOpen) {
    menu().OpenMenu(1);
    object("Canvas/MenuPanel").setActive(false);
    EXPECT_EQ(openPanels(), std::vector<std::string>{"TransactionPanel"}); // a sibling: it stays up
    tap("Canvas/TransactionPanel/Card/Close");
    tap("Canvas/TopBar/Menu");
    EXPECT_TRUE(openPanels().empty());
    // This is the half that tests the closing: the panel is still open when the menu is shown
    // again, whereas above the player had closed it first.
    menu().OpenMenu(4);
    object("Canvas/MenuPanel").setActive(false);
    object("Canvas/MenuPanel").setActive(true);
    EXPECT_TRUE(openPanels().empty());
}

TEST_F(Menu, TheSharePageEntryReportsAndLoadsTheSharePage) {
    menu().OpenMenu(4);
    tap("Canvas/AddCashPanel/Card/Close");
    tap("Canvas/MenuPanel/Card/Share");
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(usage, (std::vector<std::string>{"Add Cash", "Share Page"}));
    EXPECT_TRUE(openPanels().empty());
    EXPECT_EQ(nextScene(), "ShareEarn");
}

TEST_F(Menu, TheCloseButtonHidesTheMenu) {
    tap("Canvas/MenuPanel/Card/Close");
    EXPECT_FALSE(shown("Canvas/MenuPanel"));
    EXPECT_TRUE(usage.empty());
}

} // namespace
} // namespace talvine::testing
