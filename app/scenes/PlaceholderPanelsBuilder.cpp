// Stand-ins for the lobby's panels whose screens are still to come: a card saying so, with a
// close button. A screen that lands replaces its function here with the real builder.
#include "platform/ui/Button.h"
#include "scenes/LobbyPanels.h"

namespace talvine::scenes {

using engine::GameObject;

namespace {
GameObject& comingSoon(GameObject& parent, const std::string& name, const std::string& title, const std::string& icon,
                       const std::string& info) {
    Popup p = popup(parent, name, title, {600, 800});
    GameObject& tile = kit::picture(p.card, "Tile", "images/button-orange", {0, -150}, {180, 180});
    kit::picture(tile, "Icon", icon, {0, -4}, {120, 120});
    kit::label(p.card, "Info", info, {0, 20}, {500, 80}, 30, kit::palette::textOnLight, true);
    kit::label(p.card, "Soon", "Coming soon", {0, 80}, {500, 50}, 26, kit::palette::textMuted);
    GameObject& cover = p.cover;
    GameObject& ok = kit::button(p.card, "Ok", "OK", {0, 280}, {260, 96}, kit::ButtonStyle::Green, 34);
    ok.getComponent<ui::Button>()->onClick([&cover] { cover.setActive(false); });
    p.close.getComponent<ui::Button>()->onClick([&cover] { cover.setActive(false); });
    cover.setActive(false);
    return cover;
}
} // namespace

GameObject& buildTablePricePanel(GameObject& parent) {
    return comingSoon(parent, "TablePricePanel", "Online Tables", "images/icon-online", "Tables with stakes");
}
} // namespace talvine::scenes
