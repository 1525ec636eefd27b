#include "AppHarness.h"

#include <unistd.h>

#include <chrono>
#include <cstdint>

#include "Eventually.h"
#include "RecordingRoomClient.h"
#include "account/GameServer.h"
#include "board/TokenCell.h"
#include "core/AccountService.h"
#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "core/VideoAdverts.h"
#include "lobby/HowToPlay.h"
#include "lobby/MessagePanel.h"
#include "platform/ads/MobileAds.h"
#include "platform/ads/VideoAds.h"
#include "platform/audio/Audio.h"
#include "platform/browser/Browser.h"
#include "platform/desktop/device/DeviceIdFile.h"
#include "platform/device/Device.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "platform/ui/Text.h"
#include "scenes/AppServices.h"
#include "scenes/Scenes.h"

namespace talvine::testing {

namespace {

// The account layer's real server methods, with the usage log and the refresh recorded instead of
// sent while the harness says so.
class WatchedAccount final : public core::AccountService {
public:
    // Wraps a real GameServer instead of deriving from it, so calls real_ makes on itself do not
    // come back through these overrides.
    WatchedAccount(engine::Engine& engine, AppHarness& harness) : real_(engine), harness_(harness) {}
    void RefreshGameServer() override {
        // The flag is read on each call, so a test can switch between recording and the real
        // refresh midway. While recording, nothing fills in the configuration or the user record;
        // a test writes them through config(), advertConfig() and user().
        if (!harness_.recordRefreshes) return real_.RefreshGameServer();
        ++harness_.refreshes;
    }
    void ServerRequest(bool e, const std::string& response) override { real_.ServerRequest(e, response); }
    int saveGameConstraints(const nlohmann::json& data) override { return real_.saveGameConstraints(data); }
    bool saveUser(const nlohmann::json& data) override { return real_.saveUser(data); }
    void updateAccount(const nlohmann::json& data) override { real_.updateAccount(data); }
    void logOut() override { real_.logOut(); }
    // Forwarded whatever recordRefreshes says, and not added to refreshes here.
    void retryRefresh(engine::Callback<void(bool reached)> done) override { real_.retryRefresh(std::move(done)); }
    void AddAction(const std::string& action) override {
        if (!harness_.recordUsage) return real_.AddAction(action);
        harness_.usage.push_back(action);
    }
    // The harness stands in for the refresh reader where a test writes its results itself.
    using core::AccountService::advertConfiguration;
    using core::AccountService::serverConfiguration;
    using core::AccountService::userRecord;

private:
    account::GameServer real_;
    AppHarness& harness_;
};

// Counts the request and returns without showing anything, so whatever would follow a finished
// video does not start from here.
class CountedAdverts final : public core::VideoAdverts {
public:
    explicit CountedAdverts(AppHarness& harness) : harness_(harness) {}
    void showVideoAds() override { ++harness_.videoAdverts; }
    void showRewardVideo() override { ++harness_.rewardVideos; }

private:
    AppHarness& harness_;
};

// Adds up the subscriptions on the static events the app's components share. An event missing from
// this sum is not covered by the leak checks, so a new one has to be added here.
std::size_t hubHandlers() {
    using core::BoardDelegate;
    return BoardDelegate::onStartGame.count() + BoardDelegate::onChangeTurn.count() +
           BoardDelegate::onOpenOTPContainer.count() + BoardDelegate::onVarifyOTP.count() +
           BoardDelegate::onMakeBotAction.count() + BoardDelegate::onUserVerificationDone.count() +
           BoardDelegate::onGameOver.count() + BoardDelegate::onServerMessage.count() +
           BoardDelegate::onRoomCreated.count() + BoardDelegate::onRoomJoin.count() +
           BoardDelegate::onRoomSubscribe.count() + board::TokenCell::onSelectColumn.count();
}

} // namespace

AppHarness::AppHarness() {
    // The flags are set before setUp, so a call made while the services are being built is already
    // treated the right way.
    recordUsage = recordRefreshes = true;
    setUp("", "", nullptr);
}

AppHarness::AppHarness(const std::string& backendUrl, const std::string& apiKey, const std::filesystem::path& dataDir,
                       const std::function<void(settings::Settings&)>& configure)
    : dataDir_(dataDir) {
    recordUsage = recordRefreshes = false;
    // The folder must exist before setUp opens the device id file in it. The harness owns it from
    // here on: the destructor deletes it with its contents.
    std::filesystem::create_directories(dataDir_);
    setUp(backendUrl, apiKey, configure);
}

void AppHarness::setUp(const std::string& backendUrl, const std::string& apiKey,
                       const std::function<void(settings::Settings&)>& configure) {
    log::setConsole(false);
    // A failure here points at a test that ran earlier in this process, not at the one starting
    // now. It is an EXPECT, so the setup still completes.
    EXPECT_EQ(hubHandlers(), 0u) << "an earlier test left hub handlers behind";
    settings::Settings settings;
    settings.backendUrl = backendUrl;
    settings.apiKey = apiKey;
    settings.dataDir = dataDir_;
    // Runs after the three fields above are filled, so it can override them too, and before the
    // settings become current, so the services see its changes.
    if (configure) configure(settings);
    settings::Settings::setCurrent(settings);
    // An empty path marks a run without a folder; the destructor uses the same test to decide
    // whether there is anything to remove.
    if (dataDir_.empty())
        device::Device::resetForTests();
    else
        device::openIdFile(dataDir_);
    audio::useRecorder();
    // The list of played sounds is global, so sounds of an earlier test would otherwise count for
    // this one.
    audio::clearPlayed();

    scenes::provideServices(engine, settings);
    engine::Services& services = engine.services();
    services.provide<core::AccountService>(std::make_shared<WatchedAccount>(engine, *this));
    services.provide<core::VideoAdverts>(std::make_shared<CountedAdverts>(*this));
    // No advert is fetched unless a test puts the real services back (scenes::provideAdverts).
    services.provide<ads::VideoAdsService>(std::make_shared<ads::NoVideoAds>());
    services.provide<ads::MobileAdsService>(std::make_shared<ads::NoMobileAds>());
    services.provide(std::make_shared<browser::Browser>([this](const std::string& url) { opened.push_back(url); }));
    services.provide<rooms::RoomClient>(std::make_shared<RecordingRoomClient>(engine.mainQueue(), sent));
    scenes::registerAll(engine);
    driver_ = std::make_unique<automation::Automation>(engine);
    // A player who has read the first game's rules, so a launch opens its game at once (the rules' own
    // tests forget it); and no mouse over the window yet.
    prefs().setString(lobby::HowToPlay::SeenKey, "1");
    ui::pointTo(std::nullopt);
}

AppHarness::~AppHarness() {
    // The driver was built on the engine, so it goes before the objects are torn down.
    driver_.reset();
    ui::pointTo(std::nullopt);
    // Every object goes, as it would with the engine; what they held must be released with them.
    for (auto* root : engine.roots()) root->destroyImmediate();
    // One more frame, with the clock held still, runs before the handlers are counted. The
    // recording vectors are declared after engine and so are destroyed before it; the objects have
    // to go in this body, while those vectors still exist.
    engine.frame(0);
    EXPECT_EQ(hubHandlers(), 0u) << "hub handlers outlived every object: a component or the test kept a subscription";
    if (!dataDir_.empty()) {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }
}

std::filesystem::path AppHarness::scratch(const std::string& name) {
    // In process 4242, scratch("login") gives talvine-login-4242 in the temporary folder. The path
    // is not created here, and the same name gives the same path again within one process.
    return std::filesystem::temp_directory_path() / ("talvine-" + name + "-" + std::to_string(::getpid()));
}

void AppHarness::launch(const std::string& scene) {
    engine.loadSceneNow(scene);
}

prefs::PrefsStore& AppHarness::prefs() {
    return engine.services().get<prefs::PrefsStore>();
}

core::GameManager& AppHarness::gm() {
    auto* gm = core::GameManager::getInstance();
    // Thrown instead of following a null pointer, so GoogleTest reports this message for the
    // running test.
    if (!gm) throw std::runtime_error("no app state: launch a scene that carries it first");
    return *gm;
}

core::ServerConfiguration& AppHarness::config() {
    // Reached through the names WatchedAccount republishes. As gm() throws without app state, a
    // scene that carries it must be launched first.
    return WatchedAccount::serverConfiguration(gm());
}

core::AdvertConfiguration& AppHarness::advertConfig() {
    return WatchedAccount::advertConfiguration(gm());
}

core::UserController& AppHarness::user() {
    return WatchedAccount::userRecord(gm());
}

void AppHarness::playOnlineAgainst(int id, const std::string& name) {
    core::MatchWriter match = gm().matchWriter();
    // The steps keep the order of a real match: online mode, then waiting, then the opponent
    // taking the seat.
    match.playOnline();
    match.awaitOpponent();
    match.seatOnlineOpponent(id, name, "");
}

engine::GameObject& AppHarness::object(const std::string& path) {
    engine::GameObject* o = engine.findByPath(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
}

bool AppHarness::shown(const std::string& path) {
    auto* o = engine.findByPath(path);
    // A missing object counts as not shown, so a mistyped path satisfies a check that something is
    // hidden; object() throws for it instead.
    return o && o->activeInHierarchy();
}

std::string AppHarness::text(const std::string& path) {
    // The path must name the object that carries the ui::Text itself. A hidden object is read as
    // well, so visibility needs its own check with shown().
    return object(path).getComponent<ui::Text>()->text;
}

std::string AppHarness::sprite(const std::string& path) {
    return object(path).getComponent<ui::Image>()->spriteName();
}

nlohmann::json AppHarness::send(const nlohmann::json& command) {
    // dump() without an indent escapes line breaks inside strings, so the command stays the single
    // line handleLine takes.
    return nlohmann::json::parse(driver_->handleLine(command.dump()));
}

void AppHarness::tap(const std::string& path) {
    auto answer = send({{"cmd", "tap"}, {"path", path}});
    // ASSERT returns from tap alone: the failure is recorded, but the calling test goes on to its
    // next statement.
    ASSERT_TRUE(answer["ok"].get<bool>()) << path << ": " << answer.dump();
}

void AppHarness::type(const std::string& path, const std::string& text) {
    auto answer = send({{"cmd", "type"}, {"path", path}, {"text", text}});
    ASSERT_TRUE(answer["ok"].get<bool>()) << path << ": " << answer.dump();
}

void AppHarness::screenshot(const std::string& name) {
    // With a program folder of build/bin this is build/bin/../screenshots, which is
    // build/screenshots.
    const auto dir = std::filesystem::path(TALVINE_BIN_DIR) / ".." / "screenshots";
    std::filesystem::create_directories(dir);
    auto answer = send({{"cmd", "screenshot"}, {"file", (dir / name).string()}});
    EXPECT_TRUE(answer["ok"].get<bool>()) << answer.dump();
}

std::pair<std::string, std::string> AppHarness::messageBox() {
    lobby::MessagePanel* box = lobby::MessagePanel::getInstance();
    // No box and a hidden box both give two empty strings, as does a shown box whose texts are
    // empty.
    if (!box || !box->shown()) return {};
    return {box->Title ? box->Title->text : "", box->Detail ? box->Detail->text : ""};
}

namespace {
std::chrono::milliseconds realTime(double seconds) {
    // Fractions of a millisecond are cut off: 0.25 becomes 250 ms, 0.0005 becomes 0.
    return std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000));
}
} // namespace

bool AppHarness::settle(const std::function<bool()>& pred, double realSeconds) {
    engine.advance(0.01); // at least one frame: what was just done shows there
    // The limit is in real time while each poll moves the engine by 10 ms, so how far the app's
    // clock gets depends on how many polls fit in.
    return test::eventually(pred, realTime(realSeconds), [&] { engine.advance(0.01); });
}

bool AppHarness::reachScene(const std::string& name) {
    return settle([&] { return engine.activeSceneName() == name; });
}

bool AppHarness::settleWithoutTime(const std::function<bool()>& pred, double realSeconds) {
    // Frames of length 0 still let replies be handled while timers stand still. Unlike settle, no
    // frame is run up front.
    return test::eventually(pred, realTime(realSeconds), [&] { engine.frame(0); });
}

std::string AppHarness::nextScene() {
    // Taken at the call, so a change that has already happened is not noticed, nor is a reload of
    // a scene with the same name. The loop gives up after 20 frames of 0.01, which is 0.2 seconds
    // on the engine's clock.
    const std::string before = engine.activeSceneName();
    for (int i = 0; i < 20 && engine.activeSceneName() == before; ++i) engine.advance(0.01);
    return engine.activeSceneName() == before ? std::string() : engine.activeSceneName();
}

} // namespace talvine::testing
