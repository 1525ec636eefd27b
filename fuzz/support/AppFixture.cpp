#include "AppFixture.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "account/GameServer.h"
#include "core/AccountService.h"
#include "platform/audio/Audio.h"
#include "platform/browser/Browser.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/rooms/RoomClient.h"
#include "platform/settings/Settings.h"
#include "scenes/AppServices.h"
#include "scenes/Scenes.h"

namespace talvine::fuzz {

namespace {

// Connects nowhere: a reply may name any host and port for the room service.
class NoRoomService final : public rooms::RoomClient {
public:
    using RoomClient::RoomClient;
    void initialize(const std::string&, const std::string&, int) override {}
    void setRecoveryAllowance(int) override {}
    void connect(const std::string&, const std::string&) override {}
    void joinLobby() override {}
    void createRoom(const std::string&, const std::string&, int, const std::optional<rooms::Properties>&) override {}
    void joinRoom(const std::string&) override {}
    void joinRoomWithProperties(const std::optional<rooms::Properties>&) override {}
    void subscribeRoom(const std::string&) override {}
    void unsubscribeRoom(const std::string&) override {}
    void leaveRoom(const std::string&) override {}
    void sendChat(const std::string&) override {}
    void recoverConnection() override {}
    void disconnect() override {}
};

// The real reader of the refresh reply and the real log-out; the refresh and the usage log send nothing
// (their replies are what the targets hand in).
class ReadOnlyAccount final : public core::AccountService {
public:
    // real_ is a member and not a base class, so a call GameServer makes on itself stays in
    // GameServer. The empty overrides here are reached only through the AccountService interface.
    explicit ReadOnlyAccount(engine::Engine& engine) : real_(engine) {}
    void RefreshGameServer() override {}
    void ServerRequest(bool e, const std::string& response) override { real_.ServerRequest(e, response); }
    int saveGameConstraints(const nlohmann::json& data) override { return real_.saveGameConstraints(data); }
    bool saveUser(const nlohmann::json& data) override { return real_.saveUser(data); }
    void updateAccount(const nlohmann::json& data) override { real_.updateAccount(data); }
    void logOut() override { real_.logOut(); }
    void AddAction(const std::string&) override {}
    // Answers before returning, and as not reached, so a caller waiting on the callback still gets
    // its one answer.
    void retryRefresh(engine::Callback<void(bool reached)> done) override { done(false); }

private:
    account::GameServer real_;
};

} // namespace

AppFixture& AppFixture::get() {
    static AppFixture* fixture = new AppFixture(); // lives until the process ends
    return *fixture;
}

AppFixture::AppFixture() {
    log::setConsole(false);
    settings::Settings settings;
    settings.apiKey = "fuzz-api-key";
    settings.dataDir.clear(); // preferences in memory
    settings::Settings::setCurrent(settings);
    device::Device::resetForTests();
    audio::useRecorder();
    scenes::provideServices(engine, settings);
    engine.services().provide(std::make_shared<browser::Browser>([](const std::string&) {}));
    // The interface is named explicitly so that the client is provided as rooms::RoomClient, the
    // type it is asked for by, and not as NoRoomService.
    engine.services().provide<rooms::RoomClient>(std::make_shared<NoRoomService>(engine.mainQueue()));
    engine.services().provide<core::AccountService>(std::make_shared<ReadOnlyAccount>(engine));
    scenes::registerAll(engine);
}

void AppFixture::frame() {
    engine.frame(0);
    // The recorder lives as long as the process, so its record is emptied each frame instead of
    // growing over many inputs.
    audio::clearPlayed();
}

} // namespace talvine::fuzz
