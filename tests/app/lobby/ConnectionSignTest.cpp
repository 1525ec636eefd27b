// The connection dot as the player reads it: it says offline on the offline screen, whatever the room
// link does, and on every screen it sits clear of what the screen draws at its top.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "RecordingRoomClient.h"
#include "online/MultiplayerController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace talvine::testing {
namespace {

using online::MultiplayerController;

const engine::Color kGreen{0, 255, 0, 255}, kRed{255, 0, 0, 255};

struct ConnectionSign : AppTest {
    void SetUp() override {
        launch("Lobby");
        engine.frame(0);
        prefs().setString("TOKEN", "login-token-of-42");
        user().ID = 42;
        user().Name = "Asha";
        config().appKey = "talvine-local";
        config().ipAddress = "127.0.0.1";
        config().port = 7070;
        engine.advance(0.05);
        dynamic_cast<RecordingRoomClient&>(engine.services().get<rooms::RoomClient>()).reportConnection(0);
        engine.advance(0.05);
    }
    ui::Image& dot() { return *MultiplayerController::getInstance()->indicator; }
    bool dotShown() { return dot().gameObject().activeInHierarchy(); }
    void load(const std::string& scene) {
        ASSERT_TRUE(send({{"cmd", "load"}, {"scene", scene}})["ok"].get<bool>());
        engine.advance(0.1);
    }
};

TEST_F(ConnectionSign, TheOfflineScreenShowsOfflineThoughTheRoomLinkIsUp) {
    ASSERT_TRUE(dotShown());
    EXPECT_EQ(dot().color, kGreen);
    load("Offline"); // the backend went away; the room link did not
    ASSERT_TRUE(dotShown());
    EXPECT_EQ(dot().color, kRed);
    screenshot("connection-dot-offline.png");

    // Back online (the refresh brings the player back), the dot follows the link again.
    user().ID = 42;
    load("Lobby");
    EXPECT_EQ(dot().color, kGreen);
}

// The world box of an object, as drawn (rotation aside: nothing near the dot is turned).
struct Box {
    float left, top, right, bottom;
    bool overlaps(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};
Box boxOf(const engine::GameObject& o) {
    const engine::Vec2 a = o.worldTransform().apply({-o.size.x / 2, -o.size.y / 2});
    const engine::Vec2 b = o.worldTransform().apply({o.size.x / 2, o.size.y / 2});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Everything shown that draws, except what fills the whole screen (backgrounds, dimmers, canvases).
void drawnObjects(engine::GameObject& o, std::vector<engine::GameObject*>& out) {
    if (o.destroyed() || !o.activeSelf()) return;
    const Box b = boxOf(o);
    const bool fullScreen = b.right - b.left >= 700 && b.bottom - b.top >= 1200;
    if (!fullScreen && (o.getComponent<ui::Image>() || o.getComponent<ui::Text>() || o.getComponent<ui::Button>()))
        out.push_back(&o);
    for (auto& child : o.children()) drawnObjects(*child, out);
}

TEST_F(ConnectionSign, OnEveryScreenTheDotSitsClearOfWhatTheScreenDrawsAtItsTop) {
    for (const std::string& scene : engine.sceneNames()) {
        SCOPED_TRACE(scene);
        user().ID = 42;
        load(scene);
        ASSERT_TRUE(dotShown());
        const Box dotBox = boxOf(dot().gameObject());
        std::vector<engine::GameObject*> drawn;
        for (engine::GameObject* root : engine.roots())
            if (root->name() != "MultiplayerController") drawnObjects(*root, drawn);
        for (engine::GameObject* o : drawn) EXPECT_FALSE(boxOf(*o).overlaps(dotBox)) << o->path();
        screenshot("connection-dot-" + scene + ".png");
    }
}

} // namespace
} // namespace talvine::testing
