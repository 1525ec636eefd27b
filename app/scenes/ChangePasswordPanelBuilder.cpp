// The password change panel the lobby menu opens.
#include "account/ChangePassword.h"
#include "scenes/FieldLimits.h"
#include "scenes/LobbyPanels.h"
#include "scenes/Scenes.h"
#include "scenes/UiKit.h"

namespace talvine::scenes {

using engine::GameObject;
using Content = ui::InputField::ContentType;

GameObject& buildChangePasswordPanel(GameObject& parent) {
    // popup() supplies the cover, the card and the close button, so only the body of the card is
    // added here.
    Popup p = popup(parent, "ChangePasswordPanel", "Password", {600, 800});
    auto& panel = p.cover.addComponent<account::ChangePassword>();
    kit::label(p.card, "Info", "Choose a new password. You will log in again with it.", {0, -250}, {500, 90}, 28,
               kit::palette::textMuted);
    panel.password = kit::inputField(p.card, "Password", "New password", {0, -120}, {520, 86}, Content::Password)
                         .getComponent<ui::InputField>();
    panel.Confpassword =
        kit::inputField(p.card, "Confirm", "New password again", {0, -16}, {520, 86}, Content::Password)
            .getComponent<ui::InputField>();
    // Both fields take the same limit. If only one had it, a long password could be entered in
    // full in one field and not in the other, and the two would differ.
    kPasswordLimit.applyTo(*panel.password);
    kPasswordLimit.applyTo(*panel.Confpassword);
    kit::button(p.card, "Send", "Change password", {0, 110}, {420, 98}, kit::ButtonStyle::Green, 34)
        .getComponent<ui::Button>()
        ->onClick([&panel] { panel.SendAction(); });
    // The handler captures the component, not the local p, which is gone by the time anyone taps.
    p.close.getComponent<ui::Button>()->onClick([&panel] { panel.CloseAction(); });
    panel.loading = &kit::picture(p.card, "Loading", "images/loading", {0, 250}, {96, 96});
    // Hidden until the caller activates the returned cover.
    p.cover.setActive(false);
    return p.cover;
}

} // namespace talvine::scenes
