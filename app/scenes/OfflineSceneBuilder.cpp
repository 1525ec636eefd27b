// The offline screen: the two games that need no server.
#include "core/Texts.h"
#include "lobby/OfflineScript.h"
#include "scenes/LevelPanel.h"
#include "scenes/LobbyPanels.h"
#include "scenes/Scenes.h"
#include "scenes/TwoPlayerPanel.h"
#include "scenes/UiKit.h"

namespace talvine::scenes {

namespace texts = core::texts;

using engine::GameObject;

namespace {
// An icon at the left end of a wide button, its text moved over to make room.
void withIcon(GameObject& button, const std::string& icon) {
    // Half the width to the left of the centre, then 56 back in: on a 480 wide button the icon is
    // centred at -184.
    kit::picture(button, "Icon", icon, {-button.size.x / 2 + 56, -3}, {72, 72});
    if (GameObject* text = button.find("Text")) {
        // Moving the centre by 40 and narrowing by 80 shifts the left edge 80 to the right and
        // leaves the right edge where it was. A button without a caption child just gets the icon.
        text->position.x += 40;
        text->size.x -= 80;
    }
}
} // namespace

// Puts an OfflineScript on the root and a card of three buttons in front of it. The two game
// buttons go through the rules to a panel, whose callback makes the script load the game; the
// third asks the script to try the connection.
void buildOffline(engine::Scene& scene) {
    addAppWideObjects(scene);
    GameObject& root = kit::canvas(scene);
    auto& script = root.addComponent<lobby::OfflineScript>();
    kit::picture(root, "Logo", "images/logo", {0, -400}, {512, 256});
    kit::label(root, "Title", texts::common::GameName, {0, -220}, {640, 90}, 72, kit::palette::gold, true);
    GameObject& card = kit::panel(root, "Card", {0, 170}, {600, 660});
    kit::label(card, "Heading", texts::offline::Heading, {0, -262}, {520, 56}, 38, kit::palette::textOnLight, true);
    kit::label(card, "Info", texts::offline::Info, {0, -205}, {520, 50}, 26, kit::palette::textMuted);

    GameObject& computer = kit::button(card, "PlayComputer", texts::offline::PlayComputer, {0, -90}, {480, 110},
                                       kit::ButtonStyle::Green, 34);
    withIcon(computer, "images/icon-computer");
    computer.getComponent<ui::Button>()->onClick([&root] {
        // The inner function runs when rulesBeforeGame calls it, not at the tap itself, so the
        // level panel is looked up at that later moment.
        rulesBeforeGame(root, [&root] {
            if (GameObject* levels = root.find("LevelPanel")) levels->setActive(true);
        });
    });

    GameObject& twoPlayers = kit::button(card, "PlayTwoPlayers", texts::offline::TwoPlayers, {0, 50}, {480, 110},
                                         kit::ButtonStyle::Blue, 34);
    withIcon(twoPlayers, "images/icon-two-players");
    twoPlayers.getComponent<ui::Button>()->onClick([&root] {
        rulesBeforeGame(root, [&root] {
            if (GameObject* names = root.find("TwoPlayerPanel")) names->setActive(true);
        });
    });

    // Back online: the start-up refresh again, with what it found under the button.
    GameObject& retry =
        kit::button(card, "TryAgain", texts::offline::TryAgain, {0, 250}, {420, 84}, kit::ButtonStyle::Orange, 28);
    retry.getComponent<ui::Button>()->onClick([&script] { script.tryConnection(); });
    // The script gets the button, the turning icon and the status line, the parts that tell how an
    // attempt is going. The icon starts hidden and the line empty.
    script.retryButton = retry.getComponent<ui::Button>();
    GameObject& waiting = loadingIcon(card, {-186, 158}, 40);
    waiting.setActive(false);
    script.waiting = &waiting;
    script.status =
        kit::label(card, "Status", "", {0, 158}, {540, 60}, 22, kit::palette::error).getComponent<ui::Text>();
    // Built after the card so that they cover it. They must hang under this root, where the
    // handlers above search for them.
    buildLevelPanel(root, [&script] { script.LoadGameOffline(); });
    buildTwoPlayerPanel(root, [&script] { script.LoadGameOfflineTwoPlayer(); });
    buildHowToPlay(root);
}

} // namespace talvine::scenes
