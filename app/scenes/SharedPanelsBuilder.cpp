// The app-wide message box and music player. Every scene that can come first carries them; the
// copies arriving with later scenes destroy themselves.
#include <algorithm>

#include "core/Texts.h"
#include "lobby/LoadingPanel.h"
#include "lobby/MessagePanel.h"
#include "lobby/MusicController.h"
#include "platform/audio/Audio.h"
#include "platform/ui/Button.h"
#include "scenes/LobbyPanels.h"
#include "scenes/Scenes.h"
#include "scenes/UiKit.h"

namespace talvine::scenes {

namespace texts = core::texts;

using engine::GameObject;

// Builds the frame shared by the pop-ups: dimmed cover, card, ribbon with title, and close button.
// The cover is returned still active, and the close button has no handler yet, so each caller must
// bind one and hide the cover when its content is ready. Callers find the title by the names given
// here.
Popup popup(GameObject& parent, const std::string& name, const std::string& title, engine::Vec2 cardSize) {
    GameObject& cover = kit::dimmer(parent, name);
    GameObject& card = kit::panel(cover, "Card", {0, 0}, cardSize);
    const float top = -cardSize.y / 2;
    // The ribbon is at most 440 wide and otherwise leaves 60 units on each side: a 600 card gives
    // min(440, 480) = 440, a 500 card gives 380.
    GameObject& ribbon = kit::panel(card, "Ribbon", {0, top + 6}, {std::min(440.0f, cardSize.x - 120), 92}, true);
    kit::label(ribbon, "Title", title, {0, -4}, {ribbon.size.x - 40, 60}, 38, kit::palette::gold, true)
        .getComponent<ui::Text>()
        ->wrap = false;
    // The cross hangs slightly over the corner: on a 600 by 800 card its centre is {266, -370}, so
    // it reaches 4 units past the right edge and 8 above the top.
    GameObject& close =
        kit::button(card, "Close", "", {cardSize.x / 2 - 34, top + 30}, {76, 76}, kit::ButtonStyle::Red);
    kit::picture(close, "Icon", "images/icon-close", {0, -3}, {46, 46});
    close.getComponent<ui::Button>()->backKey = true;
    return {cover, card, close};
}

// LoadingPanel sits on the holder and works on the child picture through loadIcon. Callers get the
// holder, so hiding it hides the picture too.
GameObject& loadingIcon(GameObject& parent, engine::Vec2 position, float size) {
    GameObject& o = parent.addChild("Loading");
    o.position = position;
    o.size = {size, size};
    GameObject& icon = kit::picture(o, "Icon", "images/loading", {0, 0}, {size, size});
    o.addComponent<lobby::LoadingPanel>().loadIcon = &icon;
    return o;
}

void addSharedPanels(engine::Scene& scene) {
    GameObject& root = kit::overlayCanvas(scene.createRoot("MessagePanel"));
    auto& box = root.addComponent<lobby::MessagePanel>();
    GameObject& cover = kit::dimmer(root, "Panel");
    GameObject& card = kit::panel(cover, "Card", {0, 0}, {600, 440});
    // The same placing as in popup(): half of the 440 card is 220, and -220 + 6 = -214.
    GameObject& ribbon = kit::panel(card, "Ribbon", {0, -214}, {400, 92}, true);
    GameObject& title = kit::label(ribbon, "Title", "", {0, -4}, {360, 60}, 38, kit::palette::gold, true);
    title.getComponent<ui::Text>()->wrap = false;
    GameObject& detail = kit::label(card, "Detail", "", {0, -30}, {520, 220}, 30, kit::palette::textOnLight);
    GameObject& ok = kit::button(card, "Ok", texts::common::Ok, {0, 132}, {260, 96}, kit::ButtonStyle::Green, 36);
    ok.getComponent<ui::Button>()->onClick([&box] { box.hidePanel(); });
    ok.getComponent<ui::Button>()->backKey = true;
    // Only the cover is hidden. The root with MessagePanel stays active, so the box can be reached
    // while nothing is on screen.
    cover.setActive(false);
    box.Panel = &cover;
    box.Title = title.getComponent<ui::Text>();
    box.Detail = detail.getComponent<ui::Text>();

    GameObject& music = scene.createRoot("MusicController");
    // The audio source is added first, so it is already on the object when MusicController
    // arrives.
    music.addComponent<audio::AudioSource>("music/theme", true);
    music.addComponent<lobby::MusicController>();
}

} // namespace talvine::scenes
