// The multiplayer controller's object with its two signs: a small dot in the top corner whose colour
// shows whether the player is online (the room-service connection, and red without a player, as on
// the offline screen), and the connection-lost pop-up with its reconnect action. App-wide (drawn over
// every scene), as the controller is.
#include "core/Texts.h"
#include "lobby/LoadingPanel.h"
#include "online/MultiplayerController.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/LobbyPanels.h"
#include "scenes/Scenes.h"
#include "scenes/UiKit.h"

namespace talvine::scenes {

namespace texts = core::texts;

using engine::GameObject;

void addMultiplayerController(engine::Scene& scene) {
    GameObject& root = kit::overlayCanvas(scene.createRoot("MultiplayerController"));
    auto& controller = root.addComponent<online::MultiplayerController>();

    Popup lost = popup(root, "ConnectionPopUp", texts::connection::LostTitle, {600, 430});
    lost.close.setActive(false); // the pop-up goes away by itself once the connection is back
    kit::label(lost.card, "Detail", texts::connection::LostDetail, {0, -40}, {520, 150}, 30, kit::palette::textOnLight);
    GameObject& again = kit::button(lost.card, "Reconnect", texts::connection::Reconnect, {0, 120}, {300, 96},
                                    kit::ButtonStyle::Green, 36);
    again.getComponent<ui::Button>()->onClick([&controller] { controller.reconnectWithPopUp(); });
    GameObject& busy = loadingIcon(lost.card, {0, 120}, 90);
    busy.setActive(false);
    lost.cover.setActive(false);
    controller.ConnectionPopUp = &lost.cover;
    controller.LoadingSymbol = &busy;

    // Over the pop-up's dimmed cover, so its colour shows undimmed while the pop-up is up. In the
    // screen's upper right corner, which every screen's header leaves free.
    GameObject& dot = root.addChild("Indicator");
    dot.position = {340, -620};
    dot.size = {24, 24};
    controller.indicator =
        &dot.addComponent<ui::Image>(resources::loadSprite("images/slider-knob"), engine::Color{255, 0, 0, 255});
    dot.setActive(false); // shown with the first connection result
}

} // namespace talvine::scenes
