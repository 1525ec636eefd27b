// The settings panel: sound, music and vibration switches, the rules again, and log-out (which asks first); its
// interstitial placement asks for an advert as it opens, which the frequency caps never fill there.
#include "ads/InterstitialAdManager.h"
#include "core/Texts.h"
#include "lobby/HowToPlay.h"
#include "lobby/SettingScript.h"
#include "platform/ads/FrequencyCaps.h"
#include "platform/device/Device.h"
#include "platform/resources/Resources.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Button.h"
#include "scenes/LobbyPanels.h"

namespace talvine::scenes {

namespace texts = core::texts;

using engine::GameObject;

namespace {
constexpr engine::Color kDivider = engine::Color::rgb(0xead7b4);

// One row: a round icon tile, the setting's name and its switch. Returns the switch picture.
ui::Image& switchRow(GameObject& card, const std::string& name, const std::string& title, const std::string& icon,
                     float y, std::function<void()> toggle) {
    // The parts are placed relative to the row, so y alone moves the whole setting. The returned
    // picture belongs to the row's switch object, and the caller may keep its address as long as
    // that object lives.
    GameObject& row = card.addChild(name);
    row.position = {0, y};
    row.size = {500, 100};
    GameObject& tile = kit::picture(row, "Tile", "images/button-blue", {-200, 0}, {84, 84});
    kit::picture(tile, "Icon", icon, {0, -3}, {56, 56});
    auto& label = *kit::label(row, "Label", title, {-10, 0}, {260, 60}, 34, kit::palette::textOnLight, true)
                       .getComponent<ui::Text>();
    // Left alignment makes the names start at the same x in each row, at -10 - 130 = -140, which
    // is 18 units after the tile's edge at -158.
    label.halign = render::HAlign::Left;
    label.wrap = false;
    GameObject& sw = kit::picture(row, "Switch", "images/switch-off", {180, 0}, {140, 70});
    // The button goes on the same object as the switch picture, so the picture itself takes the
    // tap. Only this object is tappable, not the whole row.
    sw.addComponent<ui::Button>().onClick(std::move(toggle));
    return *sw.getComponent<ui::Image>();
}

// Callers pass the midpoint between two rows: for rows at -230 and -100 the line goes to -165.
void divider(GameObject& card, const std::string& name, float y) {
    GameObject& line = card.addChild(name);
    line.position = {0, y};
    line.size = {500, 3};
    // With no sprite the image is a plain bar in the divider colour.
    line.addComponent<ui::Image>(nullptr, kDivider);
}
} // namespace

GameObject& buildSettingsPanel(GameObject& parent) {
    Popup p = popup(parent, "SettingPanel", texts::menu::Settings, {600, 800});
    auto& script = p.cover.addComponent<lobby::SettingScript>();
    // switchRow() builds each switch with the off picture, whatever the stored setting is. The
    // script needs both sprites and the three picture pointers below to show the real state.
    script.On = resources::loadSprite("images/switch-on");
    script.Off = resources::loadSprite("images/switch-off");
    script.Sound = &switchRow(p.card, "Sound", texts::settings::Sound, "images/icon-sound", -230,
                              [&script] { script.changeSound(); });
    divider(p.card, "Divider1", -165);
    script.Music = &switchRow(p.card, "Music", texts::settings::Music, "images/icon-music", -100,
                              [&script] { script.changeMusic(); });
    divider(p.card, "Divider2", -35);
    script.Vibration = &switchRow(p.card, "Vibration", texts::settings::Vibration, "images/icon-vibration", 30,
                                  [&script] { script.changeVibration(); });
    divider(p.card, "Divider3", 95);
    GameObject& rules = kit::button(p.card, "HowToPlay", std::string(core::texts::howToPlay), {0, 160}, {380, 84},
                                    kit::ButtonStyle::Blue, 32);
    rules.find("Text")->position.x = 30;
    kit::picture(rules, "Icon", "images/icon-info", {-130, -3}, {52, 52});
    // The panel is looked up at the tap, not now, so "HowToPlay" may be added to parent after this
    // panel is built. If it is missing or lacks its component, the tap does nothing. parent is
    // captured by reference and must outlive the button.
    kit::onTap(rules, [&parent] {
        if (GameObject* panel = parent.find("HowToPlay"))
            if (auto* howTo = panel->getComponent<lobby::HowToPlay>()) howTo->showAgain();
    });
    GameObject& logout =
        kit::button(p.card, "LogOut", texts::settings::LogOut, {0, 268}, {380, 104}, kit::ButtonStyle::Red, 36);
    logout.find("Text")->position.x = 30;
    kit::picture(logout, "Icon", "images/icon-logout", {-112, -3}, {64, 64});
    kit::label(p.card, "Version", texts::settings::version(device::Device::appVersion()), {0, 350}, {400, 40}, 24,
               kit::palette::textMuted);
    // This button does not end the session by itself: LogOut() belongs to the question built
    // below, and confirmLogOut() is bound to that question's own button.
    logout.getComponent<ui::Button>()->onClick([&script] { script.LogOut(); });
    p.close.getComponent<ui::Button>()->onClick([&script] { script.closeAction(); });

    // Log-out asks first: a tap by mistake would cost a login.
    Popup question = popup(p.cover, "LogOutQuestion", texts::settings::LogOutTitle, {560, 440});
    // The question is a popup inside the settings cover, so it disappears with the settings panel
    // and can show only while that panel is active.
    kit::label(question.card, "Text", texts::settings::LogOutQuestion, {0, -46}, {480, 150}, 30,
               kit::palette::textOnLight);
    kit::onTap(kit::button(question.card, "Confirm", texts::settings::LogOut, {-120, 124}, {220, 92},
                           kit::ButtonStyle::Red, 32),
               [&script] { script.confirmLogOut(); });
    kit::onTap(
        kit::button(question.card, "Cancel", texts::common::Cancel, {120, 124}, {220, 92}, kit::ButtonStyle::Grey, 32),
        [&script] { script.cancelLogOut(); });
    // The cross counts as a no, so both ways out of the question run the same cancelLogOut().
    question.close.getComponent<ui::Button>()->onClick([&script] { script.cancelLogOut(); });
    // The script gets the whole cover, not just the card, so the dimming goes on and off together
    // with the question.
    script.LogOutQuestion = &question.cover;
    question.cover.setActive(false);
    // The component sits on the panel's cover, which ties it to the panel being shown. Its unit id
    // and slot are set after it is added, so they are not yet there while it is being constructed.
    auto& interstitial = p.cover.addComponent<ads::InterstitialAdManager>();
    interstitial.adUnitId = settings::Settings::current().interstitialAdUnitId;
    interstitial.slot = ads::slot::Settings;
    p.cover.setActive(false);
    return p.cover;
}

} // namespace talvine::scenes
