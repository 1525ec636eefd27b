// The password change panel the lobby menu opens.
#include "account/ChangePassword.h"
#include "protocol/Passwords.h"
#include "scenes/FieldLimits.h"
#include "scenes/LobbyPanels.h"
#include "scenes/Scenes.h"
#include "scenes/UiKit.h"

namespace talvine::scenes {

using engine::GameObject;
using Content = ui::InputField::ContentType;

namespace {
ui::InputField& passwordField(GameObject& card, const std::string& name, const std::string& placeholder, float y) {
    auto& f =
        *kit::inputField(card, name, placeholder, {0, y}, {520, 86}, Content::Password).getComponent<ui::InputField>();
    kPasswordLimit.applyTo(f);
    return f;
}
} // namespace

GameObject& buildChangePasswordPanel(GameObject& parent) {
    Popup p = popup(parent, "ChangePasswordPanel", "Password", {600, 800});
    auto& panel = p.cover.addComponent<account::ChangePassword>();
    kit::label(p.card, "Info", "Enter your current password, then the new one twice. You will log in again with it.",
               {0, -262}, {520, 110}, 28, kit::palette::textMuted);
    panel.currentPassword = &passwordField(p.card, "Current", "Current password", -148);
    panel.password = &passwordField(
        p.card, "Password",
        "New password (at least " + std::to_string(protocol::kMinPasswordCharacters) + " characters)", -44);
    panel.Confpassword = &passwordField(p.card, "Confirm", "New password again", 60);
    kit::button(p.card, "Send", "Change password", {0, 178}, {420, 98}, kit::ButtonStyle::Green, 34)
        .getComponent<ui::Button>()
        ->onClick([&panel] { panel.SendAction(); });
    p.close.getComponent<ui::Button>()->onClick([&panel] { panel.CloseAction(); });
    panel.loading = &kit::picture(p.card, "Loading", "images/loading", {0, 298}, {96, 96});
    panel.loading->setActive(false); // shown only while a change is under way
    p.cover.setActive(false);
    return p.cover;
}

} // namespace talvine::scenes
