// The history panel: three tabs over one scrolling list, the row templates of each tab, the
// loading icon, the strip that says a fetch failed, and the page buttons.
#include "core/Texts.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layout.h"
#include "scenes/LobbyPanels.h"
#include "wallet/GameCell.h"
#include "wallet/HistoryScroll.h"
#include "wallet/PaymentCell.h"
#include "wallet/RedeemCell.h"
#include "wallet/TransactionHistory.h"

namespace talvine::scenes {

namespace texts = core::texts;

using engine::GameObject;

namespace {
constexpr float kRowWidth = 600;
constexpr int kTabFont = 24;
constexpr engine::Color kRow = engine::Color::rgb(0xffffff, 200);

// Makes a one-line text that starts empty and is filled later through the returned pointer. The
// box is 1.5 times the font size high, so size 26 gives a height of 39. Alignment and wrapping are
// set afterwards because kit::label takes no argument for them.
ui::Text* text(GameObject& parent, const std::string& name, engine::Vec2 position, float width, int fontSize,
               engine::Color color, bool bold, render::HAlign halign = render::HAlign::Left) {
    auto* t = kit::label(parent, name, "", position, {width, fontSize * 1.5f}, fontSize, color, bold)
                  .getComponent<ui::Text>();
    t->halign = halign;
    t->wrap = false;
    return t;
}

// A row's root (its size is what the list stacks) and its look in child 0, which the list hides
// while the row is scrolled out of view.
GameObject& rowBody(GameObject& root, float height) {
    root.size = {kRowWidth, height};
    // This must stay the root's first child, since HistoryScroll::layout hides child(0). The root
    // itself stays active at its full size, so a hidden row still takes up its place in the list.
    GameObject& body = root.addChild("Body");
    body.size = root.size;
    auto& look = body.addComponent<ui::Image>(resources::loadSprite("images/input-field"), kRow);
    look.slice = {24, 24, 24, 24};
    return body;
}

// Titled by date and coins; the order (or the wallet paid to) smaller beneath, the state on the right.
template <class Cell> void recordRow(GameObject& root) {
    GameObject& body = rowBody(root, 104);
    auto& cell = root.addComponent<Cell>();
    cell.Date = text(body, "Date", {-104, -20}, 360, 26, kit::palette::textOnLight, true);
    cell.OrderID = text(body, "OrderID", {-104, 22}, 360, 20, kit::palette::textMuted, false);
    kit::picture(body, "Coin", "images/coin-small", {120, -20}, {36, 36});
    cell.Price = text(body, "Price", {216, -20}, 130, 28, kit::palette::textOnLight, true);
    cell.Status = text(body, "Status", {190, 22}, 180, 24, kit::palette::textMuted, true, render::HAlign::Right);
}

// The same title; the opponent, then the table smaller beneath.
void gameRow(GameObject& root) {
    GameObject& body = rowBody(root, 132);
    auto& cell = root.addComponent<wallet::GameCell>();
    cell.Date = text(body, "Date", {-104, -36}, 360, 26, kit::palette::textOnLight, true);
    cell.Opponent = text(body, "Opponent", {-104, 2}, 360, 24, kit::palette::textOnLight, false);
    cell.GameID = text(body, "GameID", {-104, 36}, 360, 20, kit::palette::textMuted, false);
    kit::picture(body, "Coin", "images/coin-small", {120, -36}, {36, 36});
    cell.Price = text(body, "Price", {216, -36}, 130, 28, kit::palette::textOnLight, true);
    cell.Status = text(body, "Status", {190, 24}, 180, 26, kit::palette::textMuted, true, render::HAlign::Right);
}
} // namespace

GameObject& pageButton(GameObject& parent, const std::string& name, float x, float turn) {
    GameObject& b = kit::button(parent, name, "", {x, 0}, {96, 72}, kit::ButtonStyle::Blue);
    kit::picture(b, "Icon", "images/icon-back", {0, -3}, {44, 44}).rotation = turn;
    return b;
}

GameObject& buildTransactionPanel(GameObject& parent) {
    Popup p = popup(parent, "TransactionPanel", texts::history::Title, {680, 1120});
    auto& panel = p.cover.addComponent<wallet::TransactionHistory>();
    panel.currentTab = resources::loadSprite("images/button-blue");
    panel.otherTab = resources::loadSprite("images/button-grey");
    // The chosen tab's caption light on blue, the others dark on grey; one size that fits the longest.
    panel.currentCaption = kit::palette::textOnDark;
    panel.otherCaption = kit::palette::textOnLight;
    const char* const names[] = {"Payments", "Withdrawals", "Games"};
    const char* const captions[] = {texts::history::Payments, texts::history::Withdrawals, texts::history::Games};
    for (int i = 0; i < 3; ++i) {
        GameObject& tab = kit::button(p.card, names[i], captions[i], {-210.0f + i * 210, -448}, {204, 80},
                                      kit::ButtonStyle::Grey, kTabFont);
        tab.getComponent<ui::Button>()->onClick([&panel, i] { panel.changeHistoryView(i); });
        panel.tabs[static_cast<std::size_t>(i)] = &tab;
    }

    GameObject& frame = p.card.addChild("ListFrame");
    frame.position = {0, 6};
    frame.size = {636, 816};
    auto& frameLook =
        frame.addComponent<ui::Image>(resources::loadSprite("images/input-field"), engine::Color::rgb(0xe9d9bd));
    frameLook.slice = {24, 24, 24, 24};
    GameObject& list = frame.addChild("Container");
    list.size = {620, 800};
    auto& layout = list.addComponent<ui::VerticalList>();
    layout.spacing = 10;
    layout.padding = 6;
    auto& scroll = list.addComponent<wallet::HistoryScroll>();
    panel.Container = &list;
    panel.PaymentCellSample = recordRow<wallet::PaymentCell>;
    panel.RedeemCellSample = recordRow<wallet::RedeemCell>;
    panel.GameCellSample = gameRow;

    GameObject& notice = kit::label(frame, "Notice", "", {0, 0}, {520, 120}, 28, kit::palette::textMuted, true);
    panel.Notice = notice.getComponent<ui::Text>();
    notice.setActive(false);
    // Over the foot of the list: why a fetch failed while the rows of an earlier one stay.
    GameObject& problem = kit::panel(frame, "Problem", {0, 340}, {600, 112}, true);
    kit::label(problem, "Text", "", {0, -2}, {556, 96}, 23, kit::palette::textOnDark);
    problem.setActive(false);
    panel.Problem = &problem;
    GameObject& loading = loadingIcon(frame, {0, 0}, 110);
    loading.setActive(false);
    panel.loading = &loading;

    GameObject& pager = p.card.addChild("Pager");
    pager.position = {0, 478};
    pager.size = {600, 80};
    scroll.up = pageButton(pager, "Up", -230, 90).getComponent<ui::Button>();
    scroll.down = pageButton(pager, "Down", 230, -90).getComponent<ui::Button>();
    scroll.up->onClick([&scroll] { scroll.pageUp(); });
    scroll.down->onClick([&scroll] { scroll.pageDown(); });
    scroll.range = text(pager, "Range", {0, 0}, 300, 26, kit::palette::textMuted, true, render::HAlign::Center);

    p.close.getComponent<ui::Button>()->onClick([&panel] { panel.back(); });
    p.cover.setActive(false);
    return p.cover;
}

} // namespace talvine::scenes
