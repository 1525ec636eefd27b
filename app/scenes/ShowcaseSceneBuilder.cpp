// Every basic widget on one screen: texts, pictures, a grid, buttons, a field, a slider.
#include <string>

#include "platform/resources/Resources.h"
#include "platform/ui/Layout.h"
#include "scenes/Scenes.h"
#include "scenes/UiKit.h"

namespace talvine::scenes {

namespace {
// Nudges the slider on every tap, to show input reaching widgets.
struct SliderNudge : engine::Component {
    // Both pointers are set by the builder after the component is added. They are used only inside
    // the tap handler, so they must be in place before the first tap, not before awake.
    ui::Slider* slider = nullptr;
    ui::Text* readout = nullptr;
    // Needs a Button on the same object already, since the result of the lookup is used without a
    // check.
    void awake() override {
        auto* button = gameObject().getComponent<ui::Button>();
        button->onClick([this] {
            // Steps by 5 and starts over once the maximum is reached: from 20 the taps give 25,
            // 30, then 0.
            slider->setValue(slider->value() >= slider->maxValue() ? slider->minValue() : slider->value() + 5);
            // The value is read back from the slider, so the text shows what the slider really
            // took. The cast to int avoids the decimals to_string would print for a float.
            readout->text = std::to_string(int(slider->value())) + " s";
        });
    }
};
} // namespace

// Lays everything out by hand from top to bottom on one canvas; only the Play and Quit buttons get
// handlers here.
void buildShowcase(engine::Scene& scene) {
    addAppWideObjects(scene);
    engine::GameObject& root = kit::canvas(scene);
    kit::label(root, "Title", "Talvine", {0, -560}, {640, 90}, 64, kit::palette::gold, true);

    engine::GameObject& card = kit::panel(root, "Card", {0, -250}, {640, 420});
    kit::label(card, "Heading", "Players", {0, -165}, {560, 50}, 34, kit::palette::textOnLight, true);
    kit::picture(card, "AvatarLeft", "Avatar/Avatar (6)", {-180, -30}, {160, 160});
    kit::picture(card, "TokenLeft", "Token/Red", {-180, 100}, {72, 72});
    kit::label(card, "Versus", "VS", {0, -30}, {120, 80}, 48, kit::palette::error, true);
    kit::picture(card, "AvatarRight", "Avatar/Avatar (17)", {180, -30}, {160, 160});
    kit::picture(card, "TokenRight", "Token/Yellow", {180, 100}, {72, 72});
    kit::label(card, "Caption", "A longer line of text wraps inside its box and stays centred in it.", {0, 170},
               {560, 70}, 24, kit::palette::textMuted);

    engine::GameObject& grid = root.addChild("Grid");
    grid.position = {0, 130};
    // Seven columns and two rows of 80 give 560 by 160, exactly enough for the 14 cells below.
    // Changing the cell count or size means changing this too.
    grid.size = {7 * 80.0f, 2 * 80.0f};
    auto& layout = grid.addComponent<ui::GridLayout>();
    layout.columns = 7;
    layout.cellSize = {80, 80};
    for (int i = 0; i < 14; ++i) {
        engine::GameObject& cell = grid.addChild("Cell" + std::to_string(i));
        // The first two cells carry a token each and the other twelve stay blank.
        cell.addComponent<ui::Image>(resources::loadSprite(i == 0   ? "Token/Red"
                                                           : i == 1 ? "Token/Yellow"
                                                                    : "images/cell-blank"));
    }

    kit::inputField(root, "Name", "Your name", {0, 300}, {560, 90});
    engine::GameObject& timer = kit::slider(root, "Timer", {0, 410}, {560, 36});
    auto* slider = timer.getComponent<ui::Slider>();
    // The range is set before the value, so that 20 is set against the final limits of 0 and 30.
    slider->setRange(0, 30);
    slider->setWholeNumbers(true);
    slider->setValue(20);
    // The text is typed in to match the starting value of 20, because the readout is rewritten
    // only on a tap.
    engine::GameObject& readout = kit::label(root, "Readout", "20 s", {0, 460}, {300, 44}, 28);

    engine::GameObject& play = kit::button(root, "Play", "Play", {-150, 560}, {260, 100}, kit::ButtonStyle::Green);
    auto& nudge = play.addComponent<SliderNudge>();
    nudge.slider = slider;
    nudge.readout = readout.getComponent<ui::Text>();
    // Out of the showcase to the app's start.
    engine::GameObject& quit = kit::button(root, "Quit", "Quit", {150, 560}, {260, 100}, kit::ButtonStyle::Red);
    quit.getComponent<ui::Button>()->onClick([&root] { root.engine().loadScene("Register"); });
}

} // namespace talvine::scenes
