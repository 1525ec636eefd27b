// The event hub: order, equality, last-occurrence removal, per-raise snapshot; and shareText.
#include "core/BoardDelegate.h"

#include <gtest/gtest.h>

#include "platform/share/Share.h"

using namespace talvine;

namespace {

// Checks the static event hub by subscribing handlers that write their names into a vector,
// raising the events and comparing the vector with the expected calls. A handler is made from a
// target and a method with of, or from a target, a text and a callable with function. The hub and
// the share bridge outlive a single test, so the fixture resets them around each one. Sharing is
// checked in the same way, through a bridge that logs its calls as text.
struct Listener {
    std::vector<std::string>* calls;
    std::string name;
    void onGameOver() { calls->push_back(name); }
    void other() { calls->push_back(name + ".other"); }
};

// Handlers point at locals of the test body, which are gone by TearDown. Emptying the lists there
// keeps a later raise from calling into dead objects.
struct BoardDelegateTest : ::testing::Test {
    void SetUp() override { core::BoardDelegate::clearAll(); }
    void TearDown() override {
        core::BoardDelegate::clearAll();
        // Without a bridge shareText goes to the clipboard, which the share test relies on at its
        // start.
        share::setAndroidBridge(nullptr);
    }
};

TEST_F(BoardDelegateTest, HandlersRunInOrderAndEqualityIsTargetAndMethod) {
    std::vector<std::string> calls;
    Listener a{&calls, "a"}, b{&calls, "b"};
    auto ha = core::BoardDelegate::GameOver::of(&a, &Listener::onGameOver);
    core::BoardDelegate::onGameOver.subscribe(ha);
    core::BoardDelegate::onGameOver.subscribe(core::BoardDelegate::GameOver::of(&b, &Listener::onGameOver));
    core::BoardDelegate::onGameOver.subscribe(core::BoardDelegate::GameOver::of(&a, &Listener::other));
    core::BoardDelegate::onGameOver.subscribe(ha); // listed twice
    core::BoardDelegate::GameFinish();
    // The handler listed twice runs twice, at both of its places, first and last.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "a.other", "a"}));

    // Same target, other method: not equal. Unknown handlers: nothing happens.
    core::BoardDelegate::onGameOver.unsubscribe(core::BoardDelegate::GameOver::of(&b, &Listener::other));
    // The removed pair shares its target with one listed handler and its method with others. Half
    // a match must not remove anything, so all four remain.
    EXPECT_EQ(core::BoardDelegate::onGameOver.count(), 4u);

    // Removing takes the last equal occurrence: the order of the rest is kept.
    core::BoardDelegate::onGameOver.unsubscribe(ha);
    calls.clear();
    core::BoardDelegate::GameFinish();
    // The fourth entry went, not the first; taking the first would have left b, a.other, a.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "a.other"}));
}

// The first handler changes the list while the raise is still going through it, by removing itself
// and adding another.
TEST_F(BoardDelegateTest, ARaiseCallsExactlyTheHandlersListedWhenItBegan) {
    std::vector<std::string> calls;
    Listener late{&calls, "late"};
    auto lateHandler = core::BoardDelegate::MakeBotAction::of(&late, &Listener::onGameOver);
    struct SelfRemover {
        std::vector<std::string>* calls;
        core::BoardDelegate::MakeBotAction lateHandler;
        void fire() {
            calls->push_back("remover");
            // This builds a new handler rather than reusing the subscribed one; it matches because
            // target and method are equal.
            core::BoardDelegate::onMakeBotAction.unsubscribe(
                core::BoardDelegate::MakeBotAction::of(this, &SelfRemover::fire));
            core::BoardDelegate::onMakeBotAction.subscribe(lateHandler);
        }
    } remover{&calls, lateHandler};
    Listener second{&calls, "second"};
    core::BoardDelegate::onMakeBotAction.subscribe(
        core::BoardDelegate::MakeBotAction::of(&remover, &SelfRemover::fire));
    core::BoardDelegate::onMakeBotAction.subscribe(
        core::BoardDelegate::MakeBotAction::of(&second, &Listener::onGameOver));

    core::BoardDelegate::makeBotTurn();
    // "second" is neither skipped by the removal before it, nor is "late" called, although it was
    // already subscribed.
    EXPECT_EQ(calls, (std::vector<std::string>{"remover", "second"})) << "changes wait for the next raise";
    calls.clear();
    core::BoardDelegate::makeBotTurn();
    // Now both changes show: the remover is gone and "late" stands at the end, after "second".
    EXPECT_EQ(calls, (std::vector<std::string>{"second", "late"}));
}

TEST_F(BoardDelegateTest, RaisesPassTheirArgumentsUnchangedAndEmptyEventsDoNothing) {
    core::BoardDelegate::roomJoined(core::RoomResult{}); // nobody listens: no effect
    std::vector<std::string> got;
    int tag = 0;
    // The address of tag serves as the target and the text takes the place of a method; the value
    // of tag is not read.
    core::BoardDelegate::onOpenOTPContainer.subscribe(core::BoardDelegate::OpenOTPContainer::function(
        &tag, "otp", [&](std::string n, std::string t, std::string d, std::string e, std::string data) {
            got = {n, t, d, e, data};
        }));
    // The five arguments all differ and one is empty, so a swapped or dropped one would show in
    // the comparison.
    core::BoardDelegate::sendOTP("919000000001", "SIGN_UP", "Asha want to sign up", "", "{\"a\":1}");
    EXPECT_EQ(got, (std::vector<std::string>{"919000000001", "SIGN_UP", "Asha want to sign up", "", "{\"a\":1}"}));

    core::RoomResult seen;
    core::BoardDelegate::onRoomSubscribe.subscribe(
        core::BoardDelegate::RoomSubscribe::function(&tag, "room", [&](core::RoomResult r) { seen = r; }));
    core::BoardDelegate::roomSubscribe(core::RoomResult{4, {"room-7", "12", 2, "Table"}});
    EXPECT_EQ(seen.result, 4);
    EXPECT_EQ(seen.data.id, "room-7");
}

// Stands in for Android and turns each object creation and method call into a line of text.
// Objects are numbered from 1 as they are made, so the log shows which object a call was made on.
struct RecordingBridge : share::AndroidBridge {
    std::vector<std::string> calls;
    int next = 1;
    // Texts are quoted and objects are written as a number, so the text "1" and object #1 cannot
    // be confused.
    static std::string show(const share::Value& v) {
        return v.kind == share::Value::Kind::Text ? "\"" + v.text + "\"" : "#" + std::to_string(v.object);
    }
    share::Value newObject(const std::string& c) override {
        // The number is logged before it is raised, so the line and the returned object agree.
        calls.push_back("new " + c + " -> #" + std::to_string(next));
        return share::Value::ofObject(next++);
    }
    // The answer is the field's full name, not its real value, so the log shows which constant was
    // asked for. The lookup itself is not logged.
    share::Value staticField(const std::string& c, const std::string& f) override {
        return share::Value::ofText(c + "." + f);
    }
    void call(const share::Value& target, const std::string& method, const std::vector<share::Value>& args) override {
        std::string line = show(target) + "." + method + "(";
        for (std::size_t i = 0; i < args.size(); ++i) line += (i ? ", " : "") + show(args[i]);
        calls.push_back(line + ")");
    }
    // 99 is far from the numbers newObject hands out here, so the activity cannot be taken for the
    // intent.
    share::Value currentActivity() override { return share::Value::ofObject(99); }
};

TEST_F(BoardDelegateTest, ShareTextBuildsThePlainTextSendIntentOnAndroidAndUsesTheClipboardElsewhere) {
    core::BoardDelegate::shareText("Join me: code AB12");
    EXPECT_EQ(share::lastClipboardText(), "Join me: code AB12");

    auto bridge = std::make_shared<RecordingBridge>();
    share::setAndroidBridge(bridge);
    core::BoardDelegate::shareText("Join me: code AB12 & win");
    // The whole list is compared, so the order counts too: the intent must be filled in before
    // startActivity gets it. The "&" must arrive unchanged.
    EXPECT_EQ(bridge->calls, (std::vector<std::string>{
                                 "new android.content.Intent -> #1",
                                 "#1.setAction(\"android.content.Intent.ACTION_SEND\")",
                                 "#1.setType(\"text/plain\")",
                                 "#1.putExtra(\"android.content.Intent.EXTRA_SUBJECT\", \"Share\")",
                                 "#1.putExtra(\"android.content.Intent.EXTRA_TEXT\", \"Join me: code AB12 & win\")",
                                 "#99.startActivity(#1)",
                             }));
}

} // namespace
