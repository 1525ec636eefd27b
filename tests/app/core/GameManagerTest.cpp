// The app-state record: creation rule, switches over the stored preferences, pictures by name.
#include "core/GameManager.h"

#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"

using namespace talvine;
using namespace talvine::engine;

namespace {

// Checks the app-state record across scene loads, its switches over the preferences store, logging
// out and the picture lookup. Both scenes create a root named "GameManager", so loading the second
// puts a copy beside the living record. The store is provided before a test loads its scene, and
// the tests write to it directly to see what the switches make of it.
struct GameManagerTest : ::testing::Test {
    Engine engine;
    prefs::PrefsStore& prefs() { return engine.services().get<prefs::PrefsStore>(); }
    void SetUp() override {
        log::setConsole(false);
        // The store is kept in memory and made anew for each test, so no switch is carried over
        // from another.
        engine.services().provide<prefs::PrefsStore>(prefs::PrefsStore::inMemory());
        engine.registerScene("Register",
                             [](Scene& s) { s.createRoot("GameManager").addComponent<core::GameManager>(); });
        engine.registerScene("Lobby", [](Scene& s) {
            auto& gm = s.createRoot("GameManager").addComponent<core::GameManager>();
            gm.matchWriter().chooseTable(2); // a copy's values never reach the live record
        });
    }
};

TEST_F(GameManagerTest, TheFirstRecordStaysAndLaterCopiesDestroyThemselves) {
    engine.loadSceneNow("Register");
    core::GameManager* first = core::GameManager::getInstance();
    // The pointer is used from here on, so a null one has to stop the test.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->match().CurrentUser->ID, -1);
    EXPECT_FALSE(first->match().CurrentUser->Bot);
    EXPECT_EQ(first->match().Opponent->ID, -1);
    EXPECT_EQ(first->match().TurnPlayer, nullptr);
    EXPECT_EQ(first->match().CurrentBoard, nullptr);
    EXPECT_TRUE(first->advertPictures().AdArray.empty());
    EXPECT_EQ(first->pushRegistration().FCM_ID, "");
    first->matchWriter().seatPlaceholderUser("Asha", "Avatar (6)", "");
    // The Lobby scene chooses table 2 on its own copy; reading 1 after the load shows that the
    // copy wrote elsewhere.
    first->matchWriter().chooseTable(1);

    engine.loadSceneNow("Lobby");
    EXPECT_EQ(core::GameManager::getInstance(), first);
    EXPECT_EQ(first->match().CurrentUser->Name, "Asha");
    EXPECT_EQ(first->match().TableType, 1);
    // Both objects have the same path, so finding the first one shows it is still the one in
    // place.
    EXPECT_EQ(engine.findByPath("GameManager"), &first->gameObject());
    EXPECT_TRUE(first->gameObject().persistent());
}

TEST_F(GameManagerTest, SwitchesAreOnOnlyForExactlyOneAndFollowTheStore) {
    engine.loadSceneNow("Register");
    core::GameManager& gm = *core::GameManager::getInstance();
    // Nothing is stored yet, and a missing value reads as off.
    EXPECT_FALSE(gm.Sound());
    EXPECT_FALSE(gm.Music());
    EXPECT_FALSE(gm.Vibration());
    gm.Sound(true);
    EXPECT_EQ(prefs().getString("SOUND"), "1");
    EXPECT_TRUE(gm.Sound());
    gm.Sound(false);
    EXPECT_EQ(prefs().getString("SOUND"), "0");

    // The stored text is neither trimmed nor read as a number: "1 " and "01" are off, as is
    // "true".
    for (const char* stored : {"true", "1 ", " 1", "01", "yes", ""}) {
        prefs().setString("MUSIC", stored);
        EXPECT_FALSE(gm.Music()) << "'" << stored << "'";
    }
    gm.Vibration(true);
    gm.Music(true);
    // Both switches were on; they go off with the emptied store, so the record keeps no value of
    // its own.
    prefs().deleteAll();
    EXPECT_FALSE(gm.Music());
    EXPECT_FALSE(gm.Vibration());
}

// Works on a user object directly, with no scene loaded. Every field is first given a value that
// differs from its logged-out one, so a field left alone would show.
TEST_F(GameManagerTest, LogOutEmptiesTheRecordButKeepsTheWalletNumber) {
    core::UserController user;
    user.ID = 42;
    user.Coin = 10;
    user.DepositCoin = 5;
    user.Bot = true;
    user.Name = "Asha";
    user.Mobile = "919000000001";
    user.Email = "a@example.org";
    user.RefralCode = "R42";
    user.Avatar = "Avatar (6)";
    user.paytmMobileNumber = "9000000001";
    user.LogOut();
    EXPECT_EQ(user.ID, -1);
    EXPECT_EQ(user.Coin + user.DepositCoin, 0);
    EXPECT_FALSE(user.Bot);
    // The joined text is empty only if each of the five parts is.
    EXPECT_EQ(user.Name + user.Mobile + user.Email + user.RefralCode + user.Avatar, "");
    EXPECT_EQ(user.paytmMobileNumber, "9000000001");
}

TEST_F(GameManagerTest, PicturesAreFoundByNameAndMissingOnesAreEmpty) {
    engine.loadSceneNow("Register");
    core::GameManager& gm = *core::GameManager::getInstance();
    resources::Sprite avatar = gm.getUserImage("Avatar (6)");
    ASSERT_NE(avatar, nullptr);
    // The caller gives the bare name; the sprite's own name has the folder in front.
    EXPECT_EQ(avatar->name, "Avatar/Avatar (6)");
    ASSERT_NE(gm.getTokenImage("Red"), nullptr);
    EXPECT_EQ(gm.getTokenImage("Red")->name, "Token/Red");
    EXPECT_EQ(gm.getUserImage("Avatar (999)"), nullptr);
    // A name with path steps in it gives null, just like an unknown name.
    EXPECT_EQ(gm.getTokenImage("../../etc/passwd"), nullptr);
    EXPECT_EQ(gm.getUserImage(""), nullptr);
}

} // namespace
