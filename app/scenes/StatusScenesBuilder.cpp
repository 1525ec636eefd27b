// The maintenance and update screens, and "LobiScene", which leads on to the lobby.
#include "account/MantenancePanel.h"
#include "account/NewVersionPopUp.h"
#include "core/GameManager.h"
#include "core/Texts.h"
#include "scenes/Scenes.h"
#include "scenes/UiKit.h"

namespace talvine::scenes {

namespace texts = core::texts;

using engine::GameObject;

namespace {
// Both status screens start here, and the caller adds its own widgets to the returned card.
// Positions count from the card's centre: it is 560 high, so y runs from -280 to 280, with the
// title at -200 and the callers' button at 170.
GameObject& statusCard(engine::Scene& scene, const std::string& title) {
    addAppWideObjects(scene);
    GameObject& root = kit::canvas(scene);
    kit::picture(root, "Logo", "images/logo", {0, -430}, {420, 210});
    GameObject& card = kit::panel(root, "Card", {0, 110}, {620, 560});
    kit::label(card, "Title", title, {0, -200}, {540, 64}, 40, kit::palette::textOnLight, true);
    return card;
}

// The scene is asked for by name, so "Lobby" must match the name the engine knows it by.
struct GoToLobby : engine::Component {
    void start() override { engine().loadScene("Lobby"); }
};
} // namespace

// The detail text starts empty and is handed to the panel through its detail pointer, while the
// title and button caption are fixed here.
void buildMaintenance(engine::Scene& scene) {
    GameObject& card = statusCard(scene, texts::status::Maintenance);
    auto& panel = card.addComponent<account::MantenancePanel>();
    panel.detail =
        kit::label(card, "Detail", "", {0, -40}, {540, 200}, 30, kit::palette::textOnLight).getComponent<ui::Text>();
    // Asking again is the way back once the service reopens.
    kit::button(card, "Retry", texts::common::TryAgain, {0, 170}, {360, 96}, kit::ButtonStyle::Green, 34)
        .getComponent<ui::Button>()
        ->onClick([] { core::GameManager::getInstance()->RefreshGameServer(); });
}

// Here the detail text is fixed at build time, so the component is given no label to fill.
void buildNewGameVersion(engine::Scene& scene) {
    GameObject& card = statusCard(scene, texts::status::UpdateTitle);
    auto& popup = card.addComponent<account::NewVersionPopUp>();
    kit::label(card, "Detail", texts::status::UpdateDetail, {0, -40}, {540, 160}, 30, kit::palette::textOnLight);
    // The tap action keeps a reference to the component, which sits on the card that also holds
    // this button.
    kit::button(card, "Update", texts::status::UpdateNow, {0, 170}, {360, 96}, kit::ButtonStyle::Green, 34)
        .getComponent<ui::Button>()
        ->onClick([&popup] { popup.okay(); });
}

void buildLobiScene(engine::Scene& scene) {
    addAppWideObjects(scene);
    kit::canvas(scene).addComponent<GoToLobby>();
}

} // namespace talvine::scenes
