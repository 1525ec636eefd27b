// The share page: the server's referral text, the invitation exactly as it is sent (referral text
// aside: the first text, the user's code, ". Install it here: ", the store link), the copied note on the
// desktop, the phone's share sheet on Android, and the way back.
#include "LobbyFixture.h"
#include "lobby/ShareEarnScript.h"
#include "platform/share/Share.h"

namespace talvine::testing {
namespace {

const std::string kStore = "https://play.example.com/store/apps/details?id=com.talvine";

// SetUp fixes what the page reads when it opens: the store link, the user's code and the referral
// text. A test that needs another value must change it before openPage().
struct SharePage : LobbyFixture {
    void SetUp() override {
        LobbyFixture::SetUp();
        // The current settings are copied, changed in one field and put back whole, so the other
        // settings keep their values.
        settings::Settings s = settings::Settings::current();
        s.storeLink = kStore;
        settings::Settings::setCurrent(s);
        user().RefralCode = "ABC123";
        config().ReferralText = "Invite your friends: you both get coins.";
    }
    // The bridge outlives a single test, so it is taken away here. Otherwise a later desktop test
    // would still go to the phone's share sheet.
    void TearDown() override { share::setAndroidBridge(nullptr); }
    void openPage() {
        engine.loadSceneNow("ShareEarn");
        // A frame of zero length lets the page set itself up without using any of the time the
        // tests measure.
        engine.frame(0);
    }
};

// Records the text a send intent would carry.
struct SendIntent : share::AndroidBridge {
    std::string text;
    share::Value newObject(const std::string&) override { return share::Value::ofObject(1); }
    // The answer is the class name, a dot and the field name, which lets call() recognise the text
    // extra by its ending without knowing the class.
    share::Value staticField(const std::string& c, const std::string& f) override {
        return share::Value::ofText(c + "." + f);
    }
    // Other calls on the intent are accepted and ignored. The size check comes first, so args[0]
    // and args[1] exist when they are read.
    void call(const share::Value&, const std::string& method, const std::vector<share::Value>& args) override {
        if (method == "putExtra" && args.size() == 2 && args[0].text.ends_with("EXTRA_TEXT")) text = args[1].text;
    }
    share::Value currentActivity() override { return share::Value::ofObject(2); }
};

TEST_F(SharePage, TheInvitationCarriesTheCodeAndTheStoreLinkAndTheDesktopSaysItWasCopied) {
    openPage();
    EXPECT_EQ(text("Canvas/Card/ReferralText"), "Invite your friends: you both get coins.");
    EXPECT_EQ(text("Canvas/Card/Code/Text"), "ABC123");
    EXPECT_FALSE(shown("Canvas/Card/Copied"));
    tap("Canvas/Card/Share");
    // The wording is spelled out here in full, while the phone test compares with invitation()
    // itself. A change of the text therefore shows up in this test.
    EXPECT_EQ(share::lastClipboardText(), "Hi, I am playing Talvine to win Paytm cash. Join me with my code "
                                          "ABC123. Install it here: https://play.example.com/store/apps/"
                                          "details?id=com.talvine");
    EXPECT_TRUE(shown("Canvas/Card/Copied"));
    // The two steps straddle the limit: 0.05 seconds before it the note is still there, and 0.1
    // seconds later, 0.05 past it, the note is gone.
    engine.advance(lobby::ShareEarnScript::kCopiedSeconds - 0.05);
    EXPECT_TRUE(shown("Canvas/Card/Copied"));
    engine.advance(0.1);
    EXPECT_FALSE(shown("Canvas/Card/Copied"));
    EXPECT_EQ(usage, std::vector<std::string>{"Open App"}) << "sharing reports nothing";
}

TEST_F(SharePage, OnThePhoneTheInvitationGoesToTheShareSheetUnchanged) {
    // The test keeps its own shared pointer, so the recorded text can still be read after the tap.
    auto intent = std::make_shared<SendIntent>();
    share::setAndroidBridge(intent);
    openPage();
    tap("Canvas/Card/Share");
    EXPECT_EQ(intent->text, lobby::ShareEarnScript::invitation("ABC123", kStore));
    EXPECT_FALSE(shown("Canvas/Card/Copied")) << "the phone's own sheet says what happened";
}

TEST_F(SharePage, AnUnsetReferralTextLeavesThePageEmptyAndBackLeadsToTheLobby) {
    config().ReferralText.clear();
    openPage();
    EXPECT_EQ(text("Canvas/Card/ReferralText"), "");
    tap("Canvas/Back");
    // The tap merely starts loading the lobby. The share page stays active until nextScene()
    // brings the change about.
    EXPECT_EQ(engine.activeSceneName(), "ShareEarn") << "loaded in the background";
    EXPECT_EQ(nextScene(), "Lobby");
}

} // namespace
} // namespace talvine::testing
