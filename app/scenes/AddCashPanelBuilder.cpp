// The add-cash panel: both balances with the server's explanations, the deposit buttons (each
// named by its amount in coins) and the way on to the withdrawal panel.
#include "core/Texts.h"
#include "platform/ui/Button.h"
#include "scenes/LobbyPanels.h"
#include "wallet/AddCash.h"

namespace talvine::scenes {

namespace texts = core::texts;

using engine::GameObject;

namespace {
// Coins on offer, in reading order: the first three fill the upper row, the others the lower. The
// loop in buildAddCashPanel counts to 6, so a change of length here needs one there.
constexpr int kAmounts[] = {50, 100, 200, 500, 1000, 2000};

ui::Text& text(GameObject& parent, const std::string& name, engine::Vec2 position, engine::Vec2 size, int fontSize,
               engine::Color color, bool bold, render::HAlign halign = render::HAlign::Left) {
    auto& t = *kit::label(parent, name, "", position, size, fontSize, color, bold).getComponent<ui::Text>();
    t.halign = halign;
    return t;
}

// A balance line with its icon and the server's explanation under it.
void balance(GameObject& card, const std::string& name, const std::string& icon, float y, ui::Text*& line,
             ui::Text*& description) {
    // The labels are written back through the pointer references, so the caller's panel fields are
    // set on return. Both start with no text.
    GameObject& box = kit::panel(card, name, {0, y}, {560, 150}, true);
    kit::picture(box, "Icon", icon, {-226, -4}, {76, 76});
    line = &text(box, "Line", {48, -34}, {440, 46}, 30, kit::palette::gold, true);
    line->wrap = false;
    description = &text(box, "Description", {48, 26}, {440, 70}, 22, kit::palette::textOnDark, false);
}
} // namespace

GameObject& buildAddCashPanel(GameObject& parent) {
    Popup p = popup(parent, "AddCashPanel", texts::addCash::Title, {640, 980});
    auto& panel = p.cover.addComponent<wallet::AddCash>();
    balance(p.card, "Winnings", "images/icon-trophy", -338, panel.myCoin, panel.CoinDes);
    balance(p.card, "Deposit", "images/coin-small", -176, panel.Deposit_Coin, panel.DepositDes);

    kit::label(p.card, "Choose", texts::addCash::Choose, {0, -62}, {560, 46}, 32, kit::palette::textOnLight, true);
    GameObject& amounts = p.card.addChild("Amounts");
    amounts.position = {0, 70};
    amounts.size = {560, 210};
    for (int i = 0; i < 6; ++i) {
        // The column comes from i % 3 and the row from i < 3. For i = 4 the amount is 1000, x is
        // -186 + 1 * 186 = 0 and y is 58: the middle of the lower row.
        const std::string amount = std::to_string(kAmounts[i]);
        GameObject& b =
            kit::button(amounts, amount, "", {-186.0f + static_cast<float>(i % 3) * 186, i < 3 ? -54.0f : 58.0f},
                        {172, 100}, kit::ButtonStyle::Green);
        kit::picture(b, "Coin", "images/coin-small", {-54, -3}, {42, 42});
        text(b, "Amount", {24, -3}, {100, 50}, 32, kit::palette::textOnDark, true, render::HAlign::Center).wrap = false;
        // text() makes an empty label, so the amount is written in afterwards; the button's own
        // caption stays empty.
        b.find("Amount")->getComponent<ui::Text>()->text = amount;
        // b refers to the button object itself, not to a loop-local copy, so the reference still
        // holds after the iteration ends.
        b.getComponent<ui::Button>()->onClick([&panel, &b] { panel.addCoin(b); });
    }
    kit::label(p.card, "Note", texts::addCash::Note, {0, 222}, {540, 70}, 22, kit::palette::textMuted);

    GameObject& withdraw =
        kit::button(p.card, "Withdraw", texts::addCash::Withdraw, {0, 340}, {480, 100}, kit::ButtonStyle::Orange, 32);
    GameObject& caption = *withdraw.find("Text");
    // Moved right and narrowed to make room for the icon: the caption runs from -154 to 226, and
    // the icon ends at -157.
    caption.position.x = 36;
    caption.size.x = 380;
    kit::picture(withdraw, "Icon", "images/icon-withdraw", {-186, -3}, {58, 58});
    withdraw.getComponent<ui::Button>()->onClick([&panel] { panel.withdrawAction(); });
    p.close.getComponent<ui::Button>()->onClick([&panel] { panel.closepanel(); });
    p.cover.setActive(false);
    return p.cover;
}

} // namespace talvine::scenes
