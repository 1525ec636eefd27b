// The stake panel: the chosen stake with its note and lock sign, the slider with a step control on each
// side and the stakes under it (each tappable), the player's coins, the play button, and for private
// tables the way to join one by its code. It holds the room panel and the private-join panel on top.
#include "core/Texts.h"
#include "online/TablePrice.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Button.h"
#include "scenes/LobbyPanels.h"
#include "scenes/OnlinePanels.h"

namespace talvine::scenes {

namespace texts = core::texts;

using engine::GameObject;

namespace {
// The track's width also sets the row of stakes and the step controls. Each control is centred at
// 440 / 2 + 58 = 278 from the middle; being 76 wide it starts at 240, which leaves 20 units beyond
// the track's end at 220.
constexpr float kTrack = 440;

// One stake under the slider: a small pill with the amount, tappable.
void priceLabel(GameObject& o) {
    // Dresses an object that already exists instead of adding one, so the panel can hold this
    // function as its recipe for a stake. The amount stays empty and the button gets no action
    // here.
    o.size = {96, 52};
    auto& back = o.addComponent<ui::Image>(resources::loadSprite("images/input-field"), engine::Color::rgb(0xe9d9bd));
    back.slice = {24, 24, 24, 24};
    o.addComponent<ui::Button>();
    kit::label(o, "Text", "", {0, -1}, {88, 44}, 26, kit::palette::textOnLight, true).getComponent<ui::Text>()->wrap =
        false;
}

// The caller supplies the action and the side: a negative x puts the control left of the track,
// and y 0 keeps it level with the slider.
GameObject& stepButton(GameObject& parent, const std::string& name, const std::string& sign, float x) {
    return kit::button(parent, name, sign, {x, 0}, {76, 76}, kit::ButtonStyle::Blue, 44);
}
} // namespace

// The component sits on the cover, and the rest of the function fills its pointers to the widgets
// it works with. The tap actions hold a reference to that component, so it must stay in place as
// long as the buttons can be tapped.
GameObject& buildTablePricePanel(GameObject& parent) {
    Popup p = popup(parent, "TablePricePanel", texts::stakeTables::Title, {640, 960});
    auto& panel = p.cover.addComponent<online::TablePrice>();
    panel.Heading = p.card.find("Ribbon/Title")->getComponent<ui::Text>();

    // Groups the widgets for choosing a stake, so they can be shown or hidden in one step. The
    // group is as large as the card, while the "no tables" message and the private part hang on
    // the card itself and don't follow its state.
    GameObject& tables = p.card.addChild("Tables");
    tables.size = {640, 960};
    panel.Tables = &tables;
    kit::label(tables, "Choose", texts::stakeTables::Choose, {0, -350}, {560, 46}, 32, kit::palette::textOnLight, true);

    GameObject& stake = kit::panel(tables, "Stake", {0, -236}, {420, 140}, true);
    kit::picture(stake, "Coin", "images/coin-small", {-120, -16}, {72, 72});
    GameObject& price = kit::label(stake, "TitlePrice", "", {20, -16}, {200, 76}, 60, kit::palette::gold, true);
    // An amount stays on one line, however long it gets.
    price.getComponent<ui::Text>()->wrap = false;
    panel.TitlePrice = price.getComponent<ui::Text>();
    GameObject& lock = kit::picture(stake, "Lock", "images/icon-lock", {160, -16}, {56, 56});
    // The lock starts hidden, so a stake looks open until the panel turns the sign on.
    lock.setActive(false);
    panel.LockSign = &lock;
    panel.Detail =
        kit::label(stake, "Detail", "", {0, 42}, {380, 40}, 24, kit::palette::textOnDark).getComponent<ui::Text>();

    GameObject& row = tables.addChild("SliderRow");
    row.position = {0, -100};
    row.size = {600, 80};
    GameObject& slider = kit::slider(row, "PriceSlider", {0, 0}, {kTrack, 34});
    panel.priceSlider = slider.getComponent<ui::Slider>();
    // The knob is a picture beside the slider, not a child of it, so moving it is a separate step
    // from setting the slider. It is added after the slider and starts at the middle of the track.
    panel.Knob = &kit::picture(row, "Knob", "images/slider-knob", {0, 0}, {58, 58});
    // The two controls differ in sign: -1 steps towards the left end and 1 towards the right.
    stepButton(row, "Less", "-", -kTrack / 2 - 58).getComponent<ui::Button>()->onClick([&panel] { panel.step(-1); });
    stepButton(row, "More", "+", kTrack / 2 + 58).getComponent<ui::Button>()->onClick([&panel] { panel.step(1); });

    GameObject& labels = tables.addChild("Prices");
    labels.position = {0, -36};
    labels.size = {kTrack, 56};
    panel.PriceTxtContainer = &labels;
    // Stores the function itself, not a built label: nothing is added to the row of stakes here.
    panel.PriceTxt = priceLabel;

    panel.Share = kit::label(tables, "Share", "", {0, 32}, {580, 40}, 27, kit::palette::textOnLight, true)
                      .getComponent<ui::Text>();
    panel.Balance = kit::label(tables, "Balance", "", {0, 74}, {560, 40}, 26, kit::palette::textMuted, true)
                        .getComponent<ui::Text>();
    GameObject& play = kit::button(tables, "PlayButton", texts::stakeTables::PlayNow, {0, 162}, {420, 110},
                                   kit::ButtonStyle::Green, 40);
    // kit::button adds the "Text" child just when its caption isn't empty, so the caption given
    // above must have words for this lookup to find something to use.
    panel.PlayButtonCaption = play.find("Text")->getComponent<ui::Text>();
    play.getComponent<ui::Button>()->onClick([&panel] { panel.playNowAction(); });
    panel.PlayButton = play.getComponent<ui::Button>();
    // Its text, with the house's share, comes from the panel.
    GameObject& note = kit::label(tables, "StakeNote", "", {0, 310}, {520, 110}, 26, kit::palette::textMuted);
    panel.StakeNote = &note;

    // Stands on the card, over the area of the stake display, so it can show while the Tables
    // group is hidden. It starts hidden.
    GameObject& none = kit::label(p.card, "NoTables", texts::stakeTables::NoTables, {0, -180}, {520, 160}, 32,
                                  kit::palette::textOnLight, true);
    none.setActive(false);
    panel.NoTables = &none;

    // Kept outside the Tables group so that it can be switched on its own, whether or not there
    // are stakes to choose.
    GameObject& privatePart = kit::panel(p.card, "PrivatePanel", {0, 330}, {560, 190}, true);
    kit::label(privatePart, "Question", texts::stakeTables::FriendQuestion, {0, -50}, {520, 44}, 26,
               kit::palette::textOnDark, true);
    GameObject& join = kit::button(privatePart, "JoinButton", texts::stakeTables::JoinWithCode, {0, 30}, {380, 90},
                                   kit::ButtonStyle::Orange, 32);
    join.getComponent<ui::Button>()->onClick([&panel] { panel.joinGameAction(); });
    panel.PrivatePanel = &privatePart;

    p.close.getComponent<ui::Button>()->onClick([&panel] { panel.closeAction(); });

    // Over the card: the panels it leads to.
    panel.OnlinePanel = &buildOnlinePanel(p.cover, p.card);
    panel.JoinGamePanel = &buildJoinGamePanel(p.cover, p.card);
    // Hidden once the widgets and both inner panels are in place. The caller gets the cover, and
    // activating it opens the panel.
    p.cover.setActive(false);
    return p.cover;
}

} // namespace talvine::scenes
