// The password change panel the lobby menu opens.
#include "backend/ChangePassword.h"
#include "scenes/Scenes.h"
#include "scenes/UiKit.h"

namespace talvine::scenes {

using engine::GameObject;
using Content = ui::InputField::ContentType;

GameObject& buildChangePasswordPanel(GameObject& parent) {
    GameObject& cover = kit::dimmer(parent, "ChangePasswordPanel");
    // Lives on the cover, and the button handlers capture it by reference, so it has to last as
    // long as the buttons inside the cover.
    auto& panel = cover.addComponent<ChangePassword>();
    GameObject& card = kit::panel(cover, "Card", {0, 0}, {620, 600});
    kit::label(card, "Title", "Change password", {0, -230}, {540, 60}, 40, kit::palette::textOnLight, true);
    // The component keeps pointers to both input fields and can read them when Send is tapped.
    panel.password = kit::inputField(card, "Password", "New password", {0, -110}, {540, 86}, Content::Password)
                         .getComponent<ui::InputField>();
    panel.Confpassword = kit::inputField(card, "Confirm", "New password again", {0, -10}, {540, 86}, Content::Password)
                             .getComponent<ui::InputField>();
    kit::button(card, "Send", "Change", {0, 110}, {380, 96}, kit::ButtonStyle::Green, 34)
        .getComponent<ui::Button>()
        ->onClick([&panel] { panel.SendAction(); });
    // Sits in the card's top right corner: 262 + 36 = 298 against a half width of 310. Closing
    // goes through CloseAction() and does not hide the cover directly.
    kit::iconButton(card, "Close", "images/icon-close", {262, -250}, 72)
        .getComponent<ui::Button>()
        ->onClick([&panel] { panel.CloseAction(); });
    GameObject& spinner = kit::picture(card, "Loading", "images/loading", {0, 220}, {90, 90});
    panel.loading = &spinner;
    // Starts hidden; the caller shows the panel by activating the returned cover.
    cover.setActive(false);
    return cover;
}

} // namespace talvine::scenes
