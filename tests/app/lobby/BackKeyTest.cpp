// The back key (Escape; a phone's back button) in automation mode: it closes what is on top, one
// thing a press, goes back from a screen with a back arrow, and in the lobby with nothing open it does
// nothing at all: the game does not end.
#include "LobbyFixture.h"

namespace talvine::testing {
namespace {

struct BackKey : LobbyFixture {
    void SetUp() override {
        LobbyFixture::SetUp();
        openLobby();
    }
    // Whether the key closed or tapped anything.
    bool escape() {
        const auto answer = send({{"cmd", "key"}, {"key", "escape"}});
        EXPECT_TRUE(answer["ok"].get<bool>()) << answer.dump();
        engine.frame(0);
        return answer.value("closed", false);
    }
};

TEST_F(BackKey, ClosesTheTopPanelOneAtATimeAndInTheBareLobbyDoesNothing) {
    tap("Canvas/TopBar/Menu");
    tap("Canvas/MenuPanel/Card/Settings");
    lobby::MessagePanel::getInstance()->showMessage("Error", "Something to read first.");
    EXPECT_TRUE(escape());
    EXPECT_FALSE(shown("MessagePanel/Panel")) << "the message box is on top of everything";
    EXPECT_TRUE(shown("Canvas/SettingPanel"));
    EXPECT_TRUE(escape());
    EXPECT_FALSE(shown("Canvas/SettingPanel"));
    EXPECT_TRUE(shown("Canvas/MenuPanel"));
    EXPECT_TRUE(escape());
    EXPECT_FALSE(shown("Canvas/MenuPanel"));

    EXPECT_FALSE(escape()) << "nothing open: the lobby stays as it is";
    engine.advance(0.5);
    EXPECT_EQ(engine.activeSceneName(), "Lobby");
}

TEST_F(BackKey, AFieldsKeyboardClosesFirstThenItsPanel) {
    tap("Canvas/TopBar/Menu");
    tap("Canvas/MenuPanel/Card/Withdraw");
    tap("Canvas/WithDrawPanel/Card/Amount");
    EXPECT_TRUE(escape());
    EXPECT_TRUE(shown("Canvas/WithDrawPanel")) << "only the keyboard went";
    EXPECT_TRUE(escape());
    EXPECT_FALSE(shown("Canvas/WithDrawPanel"));
}

TEST_F(BackKey, FromTheSharePageItGoesBackToTheLobby) {
    engine.loadSceneNow("ShareEarn");
    engine.frame(0);
    EXPECT_TRUE(escape());
    EXPECT_EQ(nextScene(), "Lobby");
}

} // namespace
} // namespace talvine::testing
