// The lobby menu: six entries, each a wide button with its icon.
#include "core/Texts.h"
#include "lobby/MenuPanel.h"
#include "platform/ui/Button.h"
#include "scenes/LobbyPanels.h"

namespace talvine::scenes {

namespace texts = core::texts;

using engine::GameObject;

// Builds the hidden lobby menu from a table of six entries and returns its MenuPanel component,
// which sits on the popup's cover. Each button passes its row number to OpenMenu, and the close
// button just hides the cover. The caller must still fill in the panels the menu opens.
lobby::MenuPanel& buildMenuPanel(GameObject& parent) {
    Popup p = popup(parent, "MenuPanel", texts::menu::Title, {600, 800});
    auto& menu = p.cover.addComponent<lobby::MenuPanel>();
    struct Entry {
        const char* name;
        const char* text;
        const char* icon;
        kit::ButtonStyle style;
    };
    // The order is a contract with OpenMenu, which receives the index: Share is 0 and Settings is
    // 5. Moving a row changes what its button does, and adding one means raising the loop's limit.
    static const Entry entries[] = {
        {"Share", texts::menu::ShareEarn, "images/icon-share", kit::ButtonStyle::Green},
        {"Transactions", texts::menu::History, "images/icon-history", kit::ButtonStyle::Blue},
        {"Withdraw", texts::menu::Withdraw, "images/icon-withdraw", kit::ButtonStyle::Orange},
        {"ChangePassword", texts::menu::ChangePassword, "images/icon-password", kit::ButtonStyle::Blue},
        {"AddCash", texts::menu::AddCash, "images/icon-wallet", kit::ButtonStyle::Orange},
        {"Settings", texts::menu::Settings, "images/icon-settings", kit::ButtonStyle::Grey},
    };
    for (int i = 0; i < 6; ++i) {
        const Entry& e = entries[i];
        // Buttons 100 high every 110 units: the first is centred at -230, the last at 320, so its
        // lower edge at 370 stays inside the 800 high card.
        GameObject& b = kit::button(p.card, e.name, "", {0, -230.0f + i * 110}, {480, 100}, e.style);
        kit::picture(b, "Icon", e.icon, {-186, -3}, {66, 66});
        auto& text = *kit::label(b, "Text", e.text, {40, -3}, {340, 60}, 34, kit::palette::textOnDark, true)
                          .getComponent<ui::Text>();
        text.halign = render::HAlign::Left;
        text.wrap = false;
        b.getComponent<ui::Button>()->onClick([&menu, i] { menu.OpenMenu(i); });
    }
    GameObject& cover = p.cover;
    p.close.getComponent<ui::Button>()->onClick([&cover] { cover.setActive(false); });
    cover.setActive(false);
    return menu;
}

} // namespace talvine::scenes
