// The withdrawal panel: the balances, the server's conversion note, the wallet to send to, the
// amount and the wallet's mobile number.
#include "core/Texts.h"
#include "platform/ui/Button.h"
#include "scenes/LobbyPanels.h"
#include "wallet/RedeemPanel.h"

namespace talvine::scenes {

namespace texts = core::texts;

using engine::GameObject;
using Content = ui::InputField::ContentType;

// Wires the RedeemPanel on the cover to the widgets it reads and fills: the balances, note and
// hint start empty, the two fields take the player's entries, and the send button calls
// sendRequest(). The cover is returned hidden.
GameObject& buildWithdrawPanel(GameObject& parent) {
    Popup p = popup(parent, "WithDrawPanel", texts::withdraw::Title, {640, 860});
    auto& panel = p.cover.addComponent<wallet::RedeemPanel>();

    GameObject& balances = kit::panel(p.card, "Balances", {0, -282}, {560, 150}, true);
    kit::picture(balances, "Icon", "images/icon-trophy", {-226, -4}, {76, 76});
    panel.myCoin = kit::label(balances, "Winnings", "", {48, -30}, {440, 46}, 30, kit::palette::gold, true)
                       .getComponent<ui::Text>();
    panel.Deposit_balance =
        kit::label(balances, "Deposit", "", {48, 24}, {440, 40}, 24, kit::palette::textOnDark).getComponent<ui::Text>();
    // Both balances start at the same left edge, whatever their length: each box is 440 wide and
    // centred at 48, so it begins at -172, clear of the icon that ends at -188.
    for (ui::Text* t : {panel.myCoin, panel.Deposit_balance}) {
        t->halign = render::HAlign::Left;
        t->wrap = false;
    }
    panel.CoinNote =
        kit::label(p.card, "CoinNote", "", {0, -168}, {540, 60}, 22, kit::palette::textMuted).getComponent<ui::Text>();

    kit::label(p.card, "SendTo", texts::withdraw::SendTo, {-190, -92}, {160, 50}, 28, kit::palette::textOnLight, true);
    GameObject& paytm =
        kit::button(p.card, "Paytm", texts::withdraw::Paytm, {70, -92}, {300, 78}, kit::ButtonStyle::Blue, 30);
    // Moves the centred caption right to make room for the check mark, which covers -130 to -86
    // inside a button that starts at -150.
    paytm.find("Text")->position.x = 24;
    kit::picture(paytm, "Icon", "images/icon-check", {-108, -3}, {44, 44});
    // The option number is fixed here, as this panel offers one wallet.
    paytm.getComponent<ui::Button>()->onClick([&panel] { panel.SelectOption(1); });

    // Content types set what each field is for: a whole number for the amount and a phone number
    // below.
    panel.Amount = kit::inputField(p.card, "Amount", texts::withdraw::AmountPlaceholder, {0, 10}, {540, 86},
                                   Content::IntegerNumber)
                       .getComponent<ui::InputField>();
    panel.Number =
        kit::inputField(p.card, "Number", texts::withdraw::NumberPlaceholder, {0, 112}, {540, 86}, Content::Phone)
            .getComponent<ui::InputField>();
    GameObject& hint = kit::label(p.card, "Hint", "", {0, 182}, {540, 44}, 24, kit::palette::error, true);
    panel.Hint = hint.getComponent<ui::Text>();
    // Hidden while there is nothing to say; it shares its line with no other widget, so showing it
    // moves nothing.
    hint.setActive(false);

    GameObject& send =
        kit::button(p.card, "WithdrawButton", texts::withdraw::Send, {0, 292}, {400, 100}, kit::ButtonStyle::Green, 36);
    // The same shift as for the wallet button: the icon covers -154 to -94.
    send.find("Text")->position.x = 30;
    kit::picture(send, "Icon", "images/icon-withdraw", {-124, -3}, {60, 60});
    // The panel keeps the button too, so it can change its state as well as receive its taps.
    panel.withdrawButton = send.getComponent<ui::Button>();
    panel.withdrawButton->onClick([&panel] { panel.sendRequest(); });
    // Stands beside the button, not over it: the button ends at 200 and the icon is centred at
    // 264.
    GameObject& loading = loadingIcon(p.card, {264, 292}, 72);
    loading.setActive(false);
    panel.loading = &loading;
    p.close.getComponent<ui::Button>()->onClick([&panel] { panel.closeAction(); });
    p.cover.setActive(false);
    return p.cover;
}

} // namespace talvine::scenes
