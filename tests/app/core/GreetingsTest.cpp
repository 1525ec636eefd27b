// What the greetings remember: accounts that have been in the lobby, through a log-out's clearing,
// and no more of them than a shared phone needs.
#include "core/Greetings.h"

#include <gtest/gtest.h>

namespace talvine::testing {
namespace {

namespace greetings = core::greetings;

TEST(Greetings, AnAccountIsKnownFromItsSecondVisitAndTheDeviceFromTheFirst) {
    auto prefs = prefs::PrefsStore::inMemory();
    EXPECT_FALSE(greetings::deviceKnown(*prefs));
    EXPECT_FALSE(greetings::visitLobby(*prefs, 7));
    EXPECT_TRUE(greetings::deviceKnown(*prefs));
    EXPECT_TRUE(greetings::visitLobby(*prefs, 7));
    EXPECT_FALSE(greetings::visitLobby(*prefs, 70)) << "an id is matched whole";
    EXPECT_TRUE(greetings::visitLobby(*prefs, 7));
}

TEST(Greetings, ALogOutClearsEverythingElseAndTheOldestAccountIsForgottenPastTwenty) {
    auto prefs = prefs::PrefsStore::inMemory();
    prefs->setString("TOKEN", "secret");
    greetings::clearAllButGreetings(*prefs);
    EXPECT_FALSE(prefs->hasKey("GREETED")) << "nothing to keep writes nothing";
    for (int id = 1; id <= 21; ++id) greetings::visitLobby(*prefs, id);
    greetings::visitLobby(*prefs, 2); // a visit makes an account the latest
    prefs->setString("TOKEN", "secret");
    greetings::clearAllButGreetings(*prefs);
    EXPECT_FALSE(prefs->hasKey("TOKEN"));
    EXPECT_TRUE(greetings::deviceKnown(*prefs));
    EXPECT_TRUE(greetings::visitLobby(*prefs, 2));
    EXPECT_TRUE(greetings::visitLobby(*prefs, 21));
    EXPECT_FALSE(greetings::visitLobby(*prefs, 1)) << "the oldest of twenty-one was forgotten";
}

} // namespace
} // namespace talvine::testing
