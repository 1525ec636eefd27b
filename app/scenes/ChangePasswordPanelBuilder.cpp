// The password change panel the lobby menu opens.
#include "account/ChangePassword.h"
#include "core/Texts.h"
#include "protocol/Passwords.h"
#include "scenes/FieldLimits.h"
#include "scenes/LobbyPanels.h"
#include "scenes/Scenes.h"
#include "scenes/UiKit.h"

namespace talvine::scenes {

namespace texts = core::texts;

using engine::GameObject;
using Content = ui::InputField::ContentType;

namespace {
// Relies on kit::inputField putting a ui::InputField on the object it returns, since the pointer
// is dereferenced straight away. The reference handed back is to that component, so the panel may
// keep its address.
ui::InputField& passwordField(GameObject& card, const std::string& name, const std::string& placeholder, float y) {
    auto& f =
        *kit::inputField(card, name, placeholder, {0, y}, {520, 86}, Content::Password).getComponent<ui::InputField>();
    // All three fields take the same limit of 50 characters, so a new password that fits its field
    // also fits the confirmation.
    kPasswordLimit.applyTo(f);
    return f;
}
} // namespace

GameObject& buildChangePasswordPanel(GameObject& parent) {
    Popup p = popup(parent, "ChangePasswordPanel", texts::changePassword::Title, {600, 800});
    auto& panel = p.cover.addComponent<account::ChangePassword>();
    kit::label(p.card, "Info", texts::changePassword::Info, {0, -262}, {520, 110}, 28, kit::palette::textMuted);
    // The fields step down by 104 (-148, -44, 60); at 86 high each, that leaves a gap of 18.
    panel.currentPassword = &passwordField(p.card, "Current", texts::changePassword::CurrentPlaceholder, -148);
    panel.password = &passwordField(p.card, "Password",
                                    texts::common::newPasswordPlaceholder(protocol::kMinPasswordCharacters), -44);
    panel.Confpassword = &passwordField(p.card, "Confirm", texts::common::NewPasswordAgain, 60);
    // The capture refers to the component on the cover, not to this function's local name, so the
    // handler stays valid after the return for as long as the component exists.
    kit::button(p.card, "Send", texts::changePassword::Send, {0, 178}, {420, 98}, kit::ButtonStyle::Green, 34)
        .getComponent<ui::Button>()
        ->onClick([&panel] { panel.SendAction(); });
    p.close.getComponent<ui::Button>()->onClick([&panel] { panel.CloseAction(); });
    panel.loading = &kit::picture(p.card, "Loading", "images/loading", {0, 298}, {96, 96});
    panel.loading->setActive(false); // shown only while a change is under way
    p.cover.setActive(false);
    return p.cover;
}

} // namespace talvine::scenes
