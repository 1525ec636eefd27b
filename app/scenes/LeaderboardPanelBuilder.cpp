// The leaderboard: two tabs over one scrolling list of rows (place, picture, name, value), the player's
// own place pinned under it, the loading icon, the strip that says a fetch failed (with a retry), and
// the page buttons.
#include "core/Texts.h"
#include "lobby/LeaderboardPanel.h"
#include "lobby/LeaderboardRow.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layout.h"
#include "scenes/LobbyPanels.h"

namespace talvine::scenes {

using engine::GameObject;
namespace leaderboardTexts = core::texts::leaderboard;

namespace {
// The row is narrower than the 620 wide list that holds it. With the list's spacing of 8, eight
// rows take 696 of its 744 height, and a ninth would need 784.
constexpr float kLeaderRowWidth = 600;
constexpr float kLeaderRowHeight = 80;
constexpr engine::Color kLeaderRow = engine::Color::rgb(0xffffff, 215);

// Makes a one-line text in a box one and a half times the font size high. The smallest font size
// is two thirds of the normal one in whole numbers, so 28 gives 18.
ui::Text* rowText(GameObject& parent, const std::string& name, engine::Vec2 position, float width, int fontSize,
                  engine::Color color, bool bold, render::HAlign halign = render::HAlign::Left) {
    auto* t = kit::label(parent, name, "", position, {width, fontSize * 1.5f}, fontSize, color, bold)
                  .getComponent<ui::Text>();
    t->halign = halign;
    t->wrap = false;
    t->minFontSize = fontSize * 2 / 3;
    return t;
}

// The row's root is what the list stacks; its look is child 0, hidden while scrolled out of view.
void leaderRow(GameObject& root) {
    // Serves as the template for the list's rows: it fills an empty root, and the cell keeps
    // pointers to the parts it will fill in. The cell sits on the root rather than on the body, so
    // hiding the body leaves the cell's own object active.
    root.size = {kLeaderRowWidth, kLeaderRowHeight};
    GameObject& body = root.addChild("Body");
    body.size = root.size;
    auto& look = body.addComponent<ui::Image>(resources::loadSprite("images/input-field"), kLeaderRow);
    look.slice = {24, 24, 24, 24};
    auto& cell = root.addComponent<lobby::LeaderboardRow>();
    cell.Look = &look;
    cell.Place = rowText(body, "Place", {-246, 0}, 92, 28, kit::palette::textOnLight, true, render::HAlign::Center);
    cell.Avatar = kit::picture(body, "Avatar", "images/user-default", {-160, 0}, {62, 62}).getComponent<ui::Image>();
    cell.Name = rowText(body, "Name", {-4, 0}, 230, 28, kit::palette::textOnLight, true);
    GameObject& coin = kit::picture(body, "Coin", "images/coin-small", {150, 0}, {34, 34});
    cell.Coin = &coin;
    // The box runs from 162 to 282 and so begins 5 inside the coin, which ends at 167; right
    // alignment keeps short figures clear of it.
    cell.Value = rowText(body, "Value", {222, 0}, 120, 28, kit::palette::textOnLight, true, render::HAlign::Right);
}
} // namespace

GameObject& buildLeaderboardPanel(GameObject& parent) {
    Popup p = popup(parent, "LeaderboardPanel", std::string(leaderboardTexts::Title), {680, 1120});
    auto& panel = p.cover.addComponent<lobby::LeaderboardPanel>();
    // The panel holds both looks and both caption colours itself, because the tabs below are built
    // alike, in grey, with neither marked as current.
    panel.currentTab = resources::loadSprite("images/button-blue");
    panel.otherTab = resources::loadSprite("images/button-grey");
    panel.currentCaption = kit::palette::textOnDark;
    panel.otherCaption = kit::palette::textOnLight;
    // The two arrays run in parallel: index i picks the caption and the object name, and is also
    // the number passed to showBoard and the slot in panel.tabs. Reordering one array alone would
    // put a caption on the wrong board.
    const std::string_view names[] = {leaderboardTexts::TopRating, leaderboardTexts::ThisWeek};
    const char* const objects[] = {"TopRating", "ThisWeek"};
    for (int i = 0; i < 2; ++i) {
        GameObject& tab = kit::button(p.card, objects[i], std::string(names[i]), {-155.0f + i * 310, -448}, {300, 80},
                                      kit::ButtonStyle::Grey, 28);
        // i is captured by value, as the loop variable is gone by the time a tab is tapped; panel
        // is the component on the cover and outlives this function.
        tab.getComponent<ui::Button>()->onClick([&panel, i] { panel.showBoard(i); });
        panel.tabs[static_cast<std::size_t>(i)] = &tab;
    }

    GameObject& frame = p.card.addChild("ListFrame");
    frame.position = {0, -20};
    frame.size = {636, 760};
    auto& frameLook =
        frame.addComponent<ui::Image>(resources::loadSprite("images/input-field"), engine::Color::rgb(0xe9d9bd));
    frameLook.slice = {24, 24, 24, 24};
    // The list is 16 smaller than its frame each way, so rows stay 8 inside the frame's border.
    GameObject& list = frame.addChild("Container");
    list.size = {620, 744};
    auto& layout = list.addComponent<ui::VerticalList>();
    layout.spacing = 8;
    layout.padding = 6;
    panel.Container = &list;
    // Hands over the function itself; no row is created while the panel is being built.
    panel.RowSample = leaderRow;

    // Shares the middle of the frame with the loading icon below. Both start hidden, so the panel
    // has to show one or the other.
    GameObject& notice = kit::label(frame, "Notice", "", {0, 0}, {520, 120}, 28, kit::palette::textMuted, true);
    panel.Notice = notice.getComponent<ui::Text>();
    notice.setActive(false);
    // Over the foot of the list: why a fetch failed, and the way to try again.
    GameObject& problem = kit::panel(frame, "Problem", {0, 300}, {600, 112}, true);
    kit::label(problem, "Text", "", {-80, -2}, {400, 96}, 24, kit::palette::textOnDark);
    GameObject& retry = kit::button(problem, "Retry", std::string(leaderboardTexts::Retry), {206, -2}, {160, 72},
                                    kit::ButtonStyle::Orange, 28);
    retry.getComponent<ui::Button>()->onClick([&panel] { panel.retry(); });
    // The strip spans 244 to 356 in the frame, whose foot is at 380, so it covers the lowest rows
    // while shown. That is why it starts hidden.
    problem.setActive(false);
    panel.Problem = &problem;
    GameObject& loading = loadingIcon(frame, {0, 0}, 90);
    // loadingIcon returns an icon that is already showing, so it has to be switched off here.
    loading.setActive(false);
    panel.loading = &loading;

    // Lies outside the list frame, so scrolling does not move it. The frame's foot is at 360 and
    // this strip begins at 369, ending at 439, above the pager's top at 452.
    GameObject& own = kit::panel(p.card, "Own", {0, 404}, {636, 70}, true);
    GameObject& ownText = kit::label(own, "Text", "", {0, -2}, {600, 50}, 28, kit::palette::gold, true);
    ownText.getComponent<ui::Text>()->minFontSize = 18;
    panel.Own = ownText.getComponent<ui::Text>();

    GameObject& pager = p.card.addChild("Pager");
    pager.position = {0, 492};
    pager.size = {600, 80};
    // Both buttons use the same arrow, turned 90 degrees one way or the other. The panel keeps the
    // ui::Button components rather than the objects, and the click handlers are bound through
    // those pointers, so these two assignments must come first.
    panel.up = pageButton(pager, "Up", -230, 90).getComponent<ui::Button>();
    panel.down = pageButton(pager, "Down", 230, -90).getComponent<ui::Button>();
    panel.up->onClick([&panel] { panel.pageUp(); });
    panel.down->onClick([&panel] { panel.pageDown(); });

    // Closing goes through the component rather than just hiding the cover, so the panel's own
    // back() decides what happens.
    p.close.getComponent<ui::Button>()->onClick([&panel] { panel.back(); });
    p.cover.setActive(false);
    return p.cover;
}

} // namespace talvine::scenes
