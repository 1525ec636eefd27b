// Screenshots of the lobby and its panels from automation mode, as a player would see them: a
// logged-in player with a notice, downloaded adverts and the video button.
#include <filesystem>

#include "AdServer.h"
#include "LobbyFixture.h"
#include "platform/desktop/automation/Automation.h"

namespace talvine::testing {
namespace {

using nlohmann::json;

// The tests drive the engine through JSON command lines: send() writes a command out, hands it to
// the driver and parses the reply, and screenshot() builds on send() to put a picture into the
// shots folder. The advert server is a member, so the image addresses set below stay reachable
// while a test runs.
struct Screenshots : LobbyFixture {
    AdServer server;
    std::unique_ptr<automation::Automation> driver;
    std::filesystem::path shots = std::filesystem::path(TALVINE_BIN_DIR) / ".." / "screenshots";

    void SetUp() override {
        LobbyFixture::SetUp();
        driver = std::make_unique<automation::Automation>(engine);
        std::filesystem::create_directories(shots);
        core::UserController& me = user();
        me.ID = 7;
        me.Name = "Asha";
        // Coins and deposit coins are shown as one sum: 1250 + 500 = 1750, the number the lobby
        // test looks for in the dump.
        me.Coin = 1250;
        me.DepositCoin = 500;
        me.Avatar = "Avatar (6)";
        config().Notice = true;
        config().NoticeText = "Weekend cup: double coins on every online win until Sunday!";
        config().Youtube = true;
        config().YouTubeLink = "https://video.example/talvine";
        advertConfig().Ad_Running = true;
        advertConfig().Ad_Data = {{"status", 1},
                                  {"ad",
                                   {{{"image", server.url("/ad/1")}, {"link", "https://shop.example/1"}},
                                    {{"image", server.url("/ad/2")}, {"link", ""}}}}};
    }
    json send(const json& command) {
        json answer = json::parse(driver->handleLine(command.dump()));
        // An expectation, not an assertion: a refused command fails the test with both texts
        // printed, and the remaining steps still run.
        EXPECT_TRUE(answer["ok"].get<bool>()) << command.dump() << " -> " << answer.dump();
        return answer;
    }
    void screenshot(const std::string& name) {
        send({{"cmd", "screenshot"}, {"file", (shots / name).string()}});
        // The picture is not compared with a stored one. The size floor catches an empty or
        // truncated file, and file_size throws if nothing was written.
        EXPECT_GT(std::filesystem::file_size(shots / name), 10000u);
    }
};

TEST_F(Screenshots, TheLobbyItsMenuSettingsAndTheMessageBox) {
    send({{"cmd", "load"}, {"scene", "Lobby"}});
    // The pictures are downloaded, so the test waits for both instead of advancing a fixed time.
    // Without them the lobby picture would lack its adverts.
    ASSERT_TRUE(settle([&] { return gm().advertPictures().AdArray.size() == 2 && shown("Canvas/Advert"); }));
    send({{"cmd", "advance"}, {"seconds", 0.2}});
    const json tree = send({{"cmd", "dump"}});
    EXPECT_NE(tree.dump().find("1750"), std::string::npos);
    screenshot("lobby.png");

    send({{"cmd", "tap"}, {"path", "Canvas/TopBar/Menu"}});
    send({{"cmd", "advance"}, {"seconds", 0.1}});
    screenshot("lobby-menu.png");

    gm().Sound(true);
    gm().Music(true);
    send({{"cmd", "tap"}, {"path", "Canvas/MenuPanel/Card/Settings"}});
    send({{"cmd", "advance"}, {"seconds", 0.1}});
    EXPECT_EQ(usage.back(), "Setting");
    screenshot("settings.png");

    send({{"cmd", "tap"}, {"path", "Canvas/SettingPanel/Card/Close"}});
    send({{"cmd", "tap"}, {"path", "Canvas/MenuPanel/Card/Close"}});
    // The box is opened directly, after both panels are closed, so it stands over the plain lobby.
    // Its path starts at its own root, not at Canvas.
    lobby::MessagePanel::getInstance()->showMessage("Error", "That code is not right. Please try again.");
    send({{"cmd", "advance"}, {"seconds", 0.1}});
    screenshot("message-box.png");
    send({{"cmd", "tap"}, {"path", "MessagePanel/Panel/Card/Ok"}});
    EXPECT_FALSE(shown("MessagePanel/Panel"));
}

} // namespace
} // namespace talvine::testing
