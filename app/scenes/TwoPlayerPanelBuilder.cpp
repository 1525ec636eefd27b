/*
 * Builds the pop-up where two players on one device enter their names. Each name field is handed
 * to a seats component on the pop-up's cover, which the buttons then work through. Play first has
 * the component seat the players and then runs the launch action given by the caller, while the
 * close button goes to the component alone. The pop-up is returned hidden.
 */
#include "board/TwoPlayerSeats.h"
#include "core/Texts.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "scenes/LobbyPanels.h"
#include "scenes/TwoPlayerPanel.h"
#include "scenes/UiKit.h"

namespace talvine::scenes {

namespace texts = core::texts;

using engine::GameObject;

namespace {

// Puts a token picture and a name field on one line at height y. The seat's own name serves as the
// placeholder, and the length limit comes from TwoPlayerSeats, so the field and the seating code
// share one value.
ui::InputField* seatField(GameObject& card, const std::string& name, const char* token, const char* placeholder,
                          float y) {
    kit::picture(card, name + "Token", token, {-210, y}, {76, 76});
    GameObject& field = kit::inputField(card, name, placeholder, {40, y}, {380, 92});
    auto* input = field.getComponent<ui::InputField>();
    input->characterLimit = board::TwoPlayerSeats::MaxNameLength;
    return input;
}
} // namespace

GameObject& buildTwoPlayerPanel(GameObject& parent, std::function<void()> launch) {
    Popup p = popup(parent, "TwoPlayerPanel", texts::lobby::TwoPlayers, {600, 640});
    auto& seats = p.cover.addComponent<board::TwoPlayerSeats>();
    kit::label(p.card, "Heading", texts::twoPlayers::Heading, {0, -200}, {520, 50}, 32, kit::palette::textOnLight,
               true);
    seats.RedName = seatField(p.card, "RedName", "Token/Red", board::TwoPlayerSeats::RedSeat, -100);
    seats.YellowName = seatField(p.card, "YellowName", "Token/Yellow", board::TwoPlayerSeats::YellowSeat, 20);
    GameObject& play =
        kit::button(p.card, "Play", texts::common::Play, {0, 150}, {360, 100}, kit::ButtonStyle::Green, 38);
    // Seating comes before launch, so the game starts with the names already taken over. The
    // action keeps its own copy of launch, which outlives this call; it must hold a function, as
    // calling an empty std::function throws.
    play.getComponent<ui::Button>()->onClick([&seats, launch] {
        seats.seat();
        launch();
    });
    kit::label(p.card, "Hint", texts::twoPlayers::Hint, {0, 250}, {520, 70}, 22, kit::palette::textMuted);
    p.close.getComponent<ui::Button>()->onClick([&seats] { seats.close(); });
    p.cover.setActive(false);
    return p.cover;
}

} // namespace talvine::scenes
