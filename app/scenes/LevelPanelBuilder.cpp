/*
 * Builds a pop-up with two groups of buttons driven by one board::LevelChoice component on the
 * cover. Each button has a check mark, and the component receives every mark paired with the value
 * it stands for. A starter button only records its choice, while a level button records the level
 * and then calls launch, so the starter has to be picked first to count for that game. The panel
 * is returned hidden, and the caller shows it.
 */
#include "board/LevelChoice.h"
#include "core/Texts.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "scenes/LevelPanel.h"
#include "scenes/LobbyPanels.h"
#include "scenes/UiKit.h"

namespace talvine::scenes {

namespace texts = core::texts;

using engine::GameObject;

// launch is copied into each of the three level handlers and called there unchecked, so it must
// not be empty, and whatever it refers to must live as long as the buttons.
GameObject& buildLevelPanel(GameObject& parent, std::function<void()> launch) {
    Popup p = popup(parent, "LevelPanel", texts::lobby::VsComputer, {600, 900});
    auto& choice = p.cover.addComponent<board::LevelChoice>();
    // Who starts, picked before the level (which starts the game).
    kit::label(p.card, "StartsHeading", std::string(core::texts::whoStarts), {0, -345}, {520, 44}, 30,
               kit::palette::textOnLight, true);
    GameObject& starts = p.card.addChild("Starts");
    starts.position = {0, -272};
    starts.size = {580, 84};
    struct Start {
        board::PracticeStarter starter;
        const char* name;
        std::string_view caption;
    };
    const Start startRows[] = {
        {board::PracticeStarter::User, "You", core::texts::youStart},
        {board::PracticeStarter::Computer, "Computer", core::texts::computerStarts},
        {board::PracticeStarter::Random, "Random", core::texts::randomStart},
    };
    // The buttons sit at -188, 0 and 188; at 180 wide they leave gaps of 8 and span 556 of the 580
    // wide holder.
    float x = -188;
    for (const Start& row : startRows) {
        GameObject& button =
            kit::button(starts, row.name, std::string(row.caption), {x, 0}, {180, 80}, kit::ButtonStyle::Blue, 23);
        GameObject& mark = kit::picture(button, "Chosen", "images/icon-check", {74, -30}, {38, 38});
        choice.starters.push_back({row.starter, &mark});
        // The starter is copied into the handler because row refers to a local array that is gone
        // once this function returns. The level handler below does the same.
        button.getComponent<ui::Button>()->onClick([&choice, starter = row.starter] { choice.chooseStarter(starter); });
        x += 188;
    }
    kit::label(p.card, "Heading", texts::levels::Heading, {0, -180}, {520, 50}, 32, kit::palette::textOnLight, true);
    struct Row {
        board::ComputerLevel level;
        const char* title;
        const char* subtitle;
        kit::ButtonStyle style;
    };
    const Row rows[] = {
        {board::ComputerLevel::Easy, texts::levels::Easy, texts::levels::EasyLine, kit::ButtonStyle::Green},
        {board::ComputerLevel::Medium, texts::levels::Medium, texts::levels::MediumLine, kit::ButtonStyle::Orange},
        {board::ComputerLevel::Hard, texts::levels::Hard, texts::levels::HardLine, kit::ButtonStyle::Red},
    };
    // The rows are centred at -80, 70 and 220. At 130 high they leave gaps of 20, and the last
    // ends at 285, above the hint.
    float y = -80;
    for (const Row& row : rows) {
        // The object is named after the level by board::levelName, separately from the title
        // shown, so changing the wording in the texts does not rename it.
        const std::string name = board::levelName(row.level);
        GameObject& button = kit::button(p.card, name, "", {0, y}, {500, 130}, row.style);
        kit::label(button, "Title", row.title, {-20, -22}, {380, 48}, 38, kit::palette::textOnDark, true);
        kit::label(button, "Subtitle", row.subtitle, {-20, 26}, {380, 34}, 22, kit::palette::textOnDark);
        GameObject& mark = kit::picture(button, "Chosen", "images/icon-check", {196, -4}, {60, 60});
        choice.options.push_back({row.level, &mark});
        // The level is recorded before launch runs, so the game being started can already read it.
        // The other way round, it could start with the earlier choice.
        button.getComponent<ui::Button>()->onClick([&choice, level = row.level, launch] {
            choice.choose(level);
            launch();
        });
        y += 150;
    }
    kit::label(p.card, "Hint", texts::levels::Hint, {0, 345}, {520, 36}, 22, kit::palette::textMuted);
    p.close.getComponent<ui::Button>()->onClick([&choice] { choice.close(); });
    p.cover.setActive(false);
    return p.cover;
}

} // namespace talvine::scenes
