// The settings panel: sound, music and vibration switches, and log-out.
#include "lobby/SettingScript.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Button.h"
#include "scenes/LobbyPanels.h"

namespace talvine::scenes {

using engine::GameObject;

namespace {
constexpr Color kDivider = Color::rgb(0xead7b4);

// One row: a round icon tile, the setting's name and its switch. Returns the switch picture.
ui::Image& switchRow(GameObject& card, const std::string& name, const std::string& title, const std::string& icon,
                     float y, std::function<void()> toggle) {
    GameObject& row = card.addChild(name);
    row.position = {0, y};
    row.size = {500, 100};
    GameObject& tile = kit::picture(row, "Tile", "images/button-blue", {-200, 0}, {84, 84});
    kit::picture(tile, "Icon", icon, {0, -3}, {56, 56});
    auto& label = *kit::label(row, "Label", title, {-10, 0}, {260, 60}, 34, kit::palette::textOnLight, true)
                       .getComponent<ui::Text>();
    // Left alignment makes the titles of all three rows start at the same x, whatever their
    // length.
    label.halign = engine::HAlign::Left;
    label.wrap = false;
    // The off picture is only a starting look. The row knows nothing of the setting; the script
    // holds both sprites and the returned image.
    GameObject& sw = kit::picture(row, "Switch", "images/switch-off", {180, 0}, {140, 70});
    // The handler was taken by value, so it can be moved into the button without another copy.
    sw.addComponent<ui::Button>().onClick(std::move(toggle));
    return *sw.getComponent<ui::Image>();
}

void divider(GameObject& card, const std::string& name, float y) {
    GameObject& line = card.addChild(name);
    line.position = {0, y};
    line.size = {500, 3};
    // With no sprite, the image has only the divider colour to draw.
    line.addComponent<ui::Image>(nullptr, kDivider);
}
} // namespace

// Rows stand 116 apart (-170, -54, 62) and each divider lies halfway between two of them, for
// example (-170 - 54) / 2 = -112. Moving a row means moving its dividers too. The returned cover
// is hidden.
GameObject& buildSettingsPanel(GameObject& parent) {
    Popup p = popup(parent, "SettingPanel", "Settings", {600, 640});
    auto& script = p.cover.addComponent<SettingScript>();
    script.On = resources::loadSprite("images/switch-on");
    script.Off = resources::loadSprite("images/switch-off");
    script.Sound = &switchRow(p.card, "Sound", "Sound", "images/icon-sound", -170, [&script] { script.changeSound(); });
    divider(p.card, "Divider1", -112);
    script.Music = &switchRow(p.card, "Music", "Music", "images/icon-music", -54, [&script] { script.changeMusic(); });
    divider(p.card, "Divider2", 4);
    script.Vibration = &switchRow(p.card, "Vibration", "Vibration", "images/icon-vibration", 62,
                                  [&script] { script.changeVibration(); });
    // The button sits 30 to the right because its icon hangs off its left side. Together they
    // reach from about -202 to 200 on the card, so the pair looks centred.
    GameObject& logout = kit::button(p.card, "LogOut", "Log Out", {30, 200}, {340, 100}, kit::ButtonStyle::Red, 36);
    kit::picture(logout, "Icon", "images/icon-logout", {-196, -3}, {72, 72});
    logout.getComponent<ui::Button>()->onClick([&script] { script.LogOut(); });
    // Closing goes through the script instead of hiding the cover here, so whatever closeAction
    // does is part of each close.
    p.close.getComponent<ui::Button>()->onClick([&script] { script.closeAction(); });
    p.cover.setActive(false);
    return p.cover;
}

} // namespace talvine::scenes
