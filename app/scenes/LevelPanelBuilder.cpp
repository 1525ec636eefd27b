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

GameObject& buildLevelPanel(GameObject& parent, std::function<void()> launch) {
    Popup p = popup(parent, "LevelPanel", texts::lobby::VsComputer, {600, 760});
    auto& choice = p.cover.addComponent<board::LevelChoice>();
    kit::label(p.card, "Heading", texts::levels::Heading, {0, -255}, {520, 50}, 32, kit::palette::textOnLight, true);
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
    float y = -130;
    for (const Row& row : rows) {
        const std::string name = board::levelName(row.level);
        GameObject& button = kit::button(p.card, name, "", {0, y}, {500, 130}, row.style);
        kit::label(button, "Title", row.title, {-20, -22}, {380, 48}, 38, kit::palette::textOnDark, true);
        kit::label(button, "Subtitle", row.subtitle, {-20, 26}, {380, 34}, 22, kit::palette::textOnDark);
        GameObject& mark = kit::picture(button, "Chosen", "images/icon-check", {196, -4}, {60, 60});
        choice.options.push_back({row.level, &mark});
        button.getComponent<ui::Button>()->onClick([&choice, level = row.level, launch] {
            choice.choose(level);
            launch();
        });
        y += 160;
    }
    kit::label(p.card, "Hint", texts::levels::Hint, {0, 330}, {520, 36}, 22, kit::palette::textMuted);
    p.close.getComponent<ui::Button>()->onClick([&choice] { choice.close(); });
    p.cover.setActive(false);
    return p.cover;
}

} // namespace talvine::scenes
