// A reply, a sign-in completion, a picture download and a timer that come due after a scene change
// destroyed the component waiting for them: each is dropped, nothing runs on the freed component
// (the sanitize preset would report it), and nothing it would have started goes out.
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "AppHarness.h"
#include "LoopbackServer.h"
#include "core/BoardDelegate.h"
#include "lobby/OfflineScript.h"
#include "platform/signin/GoogleSignIn.h"
#include "protocol/Actions.h"
#include "protocol/FormCodec.h"

namespace talvine::testing {
namespace {

using Server = testsupport::LoopbackServer;

// A backend that answers at once, except for the requests a test chose to hold back.
class HoldingBackend {
public:
    // answer(tag, fields) gives status and body for requests answered at once; nullopt holds them.
    using Answer = std::function<std::optional<std::pair<unsigned, std::string>>(const protocol::FormFields&)>;
    // The handler captures this, so it may touch mutex_, tags_ and held_ from the moment the
    // server is up. They are declared before server_, which makes them ready before it starts and
    // keeps them alive until it is gone. Keep server_ the last member.
    explicit HoldingBackend(Answer answer) : answer_(std::move(answer)), server_([this](auto& e) { handle(e); }) {}

    std::string url() const { return server_.url("/public/V0.5/"); }
    std::vector<std::string> tags() {
        std::lock_guard lock(mutex_);
        return tags_;
    }
    std::size_t held() {
        std::lock_guard lock(mutex_);
        return held_.size();
    }
    // Answers every request held back so far.
    void release(unsigned status, const std::string& body) {
        // The replies are sent from inside the server's run() rather than straight from the test.
        // Status and body are captured by value, so the closure does not lean on the caller's
        // arguments. Clearing held_ afterwards keeps a second release from answering the same
        // exchange twice.
        server_.run([this, status, body] {
            std::lock_guard lock(mutex_);
            for (auto& e : held_) Server::reply(e, status, body, "application/json");
            held_.clear();
        });
    }

private:
    void handle(const Server::ExchangePtr& e) {
        // A body that cannot be decoded counts as a form without fields: it is recorded as an
        // empty tag and still passed to answer_.
        auto fields = protocol::formDecode(e->body()).value_or(protocol::FormFields{});
        std::lock_guard lock(mutex_);
        // What is recorded is the value of the first field, whatever its name. The tests count
        // these values against action names, so they rely on the action coming first in the form.
        tags_.push_back(fields.empty() ? "" : fields.front().second);
        // answer_ runs with mutex_ held, so an Answer must not call tags(), held() or release():
        // the mutex is not recursive.
        if (auto a = answer_(fields))
            Server::reply(e, a->first, a->second, "application/json");
        else
            held_.push_back(e);
    }

    Answer answer_;
    std::mutex mutex_;
    std::vector<std::string> tags_;
    std::vector<Server::ExchangePtr> held_;
    Server server_;
};

// The first field of that name wins. A missing one gives an empty string, which simply matches
// none of the actions compared with it.
std::string field(const protocol::FormFields& fields, std::string_view name) {
    for (auto& [k, v] : fields)
        if (k == name) return v;
    return {};
}

// Runs frames (without moving the clock) for a little real time, so late replies can arrive.
void letRepliesArrive(AppHarness& app) {
    // The condition is never met, so the wait lasts its full 0.3 s, and its result means nothing
    // here.
    app.settleWithoutTime([] { return false; }, 0.3);
}

TEST(LateCompletion, AUserExistReplyAfterAFailedUsageActionMovedTheAppOfflineIsDropped) {
    HoldingBackend backend([](const protocol::FormFields& f) -> std::optional<std::pair<unsigned, std::string>> {
        const std::string tag = field(f, "TAG");
        // The blank after "Register" belongs to the compared value. Without it this request would
        // get the 200 below, and no failure would take the app offline.
        if (tag == protocol::action::AddAction && field(f, "action") == "Register ")
            return std::pair{500u, std::string(R"({"status":"NOT_OK"})")};
        if (tag == protocol::action::UserExist) return std::nullopt;
        return std::pair{200u, std::string(R"({"status":"OK","message":"","data":[]})")};
    });
    AppHarness app(backend.url(), "k3y", AppHarness::scratch("late-register"));
    app.launch();
    ASSERT_TRUE(app.settle([&] { return app.shown("Canvas/RegisterPanel"); }));
    app.type("Canvas/RegisterPanel/Name", "Asha");
    app.type("Canvas/RegisterPanel/Mobile", "9000000001");
    app.type("Canvas/RegisterPanel/Password", "secret-1");
    app.tap("Canvas/RegisterPanel/RegisterButton");

    ASSERT_TRUE(app.reachScene("Offline")) << "the failed usage action takes the app offline";
    // release() answers just what is held at that moment. Going on before USER_EXIST has arrived
    // would release nothing, and the checks below would pass without a late reply ever being sent.
    ASSERT_TRUE(app.settleWithoutTime([&] { return backend.held() == 1; })) << "USER_EXIST is still pending";
    // "NOT_OK" (not registered yet) would have the registration panel ask for a one-time password.
    backend.release(200, R"({"status":"NOT_OK","message":"not registered"})");
    letRepliesArrive(app);

    EXPECT_EQ(app.engine.activeSceneName(), "Offline");
    const auto tags = backend.tags();
    EXPECT_EQ(std::count(tags.begin(), tags.end(), std::string(protocol::action::Otp)), 0) << "the reply was dropped";
    EXPECT_EQ(app.messageBox(), (std::pair<std::string, std::string>{}));
}

// A sign-in service that keeps the completion until the test finishes it, from another thread.
struct HeldSignIn : signin::SignInSdk {
    // Guards pending, which SignIn() stores and finish() takes out.
    std::mutex mutex;
    Completion pending;
    void configure(const signin::SignInConfiguration&) override {}
    void SignIn(Completion done) override {
        std::lock_guard lock(mutex);
        pending = std::move(done);
    }
    // Both kinds of sign-in end in the same held completion, so the test need not know which one
    // the app asks for.
    void SignInSilently(Completion done) override { SignIn(std::move(done)); }
    void SignOut() override {}
    void Disconnect() override {}
    void finish(signin::SignInResult result) {
        // The completion is taken out under the lock but called after it is released, so one that
        // starts another sign-in would not block on this mutex.
        Completion done;
        {
            std::lock_guard lock(mutex);
            done = std::move(pending);
        }
        // Joining at once means the completion has returned by the time finish() does; whatever it
        // handed over to the app is then left for the frames that follow.
        std::thread([done, result] { done(result); }).join();
    }
};

TEST(LateCompletion, AGoogleSignInFinishingAfterTheLoginPanelIsGoneSendsNothing) {
    HoldingBackend backend([](const protocol::FormFields&) -> std::optional<std::pair<unsigned, std::string>> {
        return std::pair{200u, std::string(R"({"status":"OK","message":"","data":[]})")};
    });
    AppHarness app(backend.url(), "k3y", AppHarness::scratch("late-google"));
    auto sdk = std::make_shared<HeldSignIn>();
    // The service is in place before the launch, well before the Google button asks for a sign-in.
    app.engine.services().provide<signin::SignInSdk>(sdk);
    app.launch();
    ASSERT_TRUE(app.settle([&] { return app.shown("Canvas/RegisterPanel"); }));
    app.tap("Canvas/RegisterPanel/ShowLogin");
    app.tap("Canvas/LoginPanel/GoogleButton");
    ASSERT_TRUE(sdk->pending) << "the sign-in is under way";

    app.engine.loadSceneNow("Offline");
    signin::SignInResult result;
    // The result is a success with a full account, because a failed sign-in would give the app no
    // reason to send LoginGoogle and the count of zero would prove nothing.
    result.kind = signin::SignInResult::Kind::Succeeded;
    result.account = {"Asha", "asha@example.org", "id-token"};
    sdk->finish(result);
    letRepliesArrive(app);

    const auto tags = backend.tags();
    EXPECT_EQ(std::count(tags.begin(), tags.end(), std::string(protocol::action::LoginGoogle)), 0);
    EXPECT_FALSE(app.logs.contains("Email Section"));
}

TEST(LateCompletion, AnAdvertPictureArrivingAfterTheLobbyIsGoneIsDropped) {
    std::ifstream file(std::string(TALVINE_SOURCE_DIR) + "/assets/images/advert-1.png", std::ios::binary);
    // A real picture is sent: with bytes that do not decode, AdArray could stay empty for that
    // reason alone.
    const std::string png{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(png.empty());
    // The mutex and the list come before the server whose handler refers to them, so they outlive
    // it.
    std::mutex mutex;
    std::vector<Server::ExchangePtr> held;
    Server pictures([&](const Server::ExchangePtr& e) {
        std::lock_guard lock(mutex);
        held.push_back(e);
    });

    AppHarness app;
    app.launch("Offline");
    app.advertConfig().Ad_Running = true;
    // The innermost braces make one object with image and link, and the pair around them makes
    // "ad" a list holding that one advert.
    app.advertConfig().Ad_Data = {{"status", 1}, {"ad", {{{"image", pictures.url("/advert-1.png")}, {"link", ""}}}}};
    app.engine.loadSceneNow("Lobby");
    app.engine.frame(0);
    ASSERT_TRUE(app.settleWithoutTime([&] {
        std::lock_guard lock(mutex);
        return !held.empty();
    })) << "the carousel is downloading";

    app.engine.loadSceneNow("Board");
    pictures.run([&] {
        std::lock_guard lock(mutex);
        for (auto& e : held) Server::reply(e, 200, png, "image/png");
    });
    letRepliesArrive(app);
    EXPECT_TRUE(app.gm().advertPictures().AdArray.empty()) << "no carousel is left to take the picture";
}

TEST(LateCompletion, TheResultPanelTimerOfABoardLeftEarlyNeverFires) {
    AppHarness app;
    app.launch("Offline");
    lobby::prepareComputerGame();
    app.engine.loadSceneNow("Board");
    app.engine.advance(3.0);
    core::BoardDelegate::GameFinish(); // the result panel is due 4 s later
    app.engine.loadSceneNow("Lobby");
    // Counted after the scene change and before the clock moves, so a timer started later would
    // show as a rise. The count may fall while other timers run out, hence "at most" below.
    const std::size_t before = app.engine.timerCount();
    // None of the panel's 4 s had passed when the board was left, so 5 s takes the clock a full
    // second beyond the time it was due.
    app.engine.advance(5.0);
    EXPECT_EQ(app.engine.activeSceneName(), "Lobby");
    EXPECT_LE(app.engine.timerCount(), before);
    EXPECT_EQ(app.engine.findByPath("Canvas/ResultPanel"), nullptr);
}

} // namespace
} // namespace talvine::testing
