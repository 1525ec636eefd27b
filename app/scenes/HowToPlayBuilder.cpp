// The short rules ("HowToPlay", hidden when built): three pages, each a small picture, a title and a text,
// with page dots, Skip and Next.
#include "core/Texts.h"
#include "lobby/HowToPlay.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "scenes/LobbyPanels.h"

namespace talvine::scenes {

using engine::GameObject;

namespace {
constexpr float kMini = 58; // a cell of the pages' little boards

// A little board of columns x rows blank cells; tokens (column, row from the bottom, sprite) lie in it.
GameObject& miniBoard(GameObject& page, int columns, int rows, float y) {
    // The panel is 20 larger than its cells each way, a rim of 10 on every side: 4 columns by 3
    // rows give 252 x 194.
    GameObject& board = kit::panel(page, "Board", {0, y}, {columns * kMini + 20, rows * kMini + 20}, true);
    // Cells are centred on the board and y grows downwards, so row 0 gets the largest y and is the
    // bottom row. With 4 columns the x positions are -87, -29, 29 and 87; with 3 rows the y
    // positions are 58, 0 and -58.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            kit::picture(board, "Cell" + std::to_string(r) + std::to_string(c), "images/cell-blank",
                         {(c - (columns - 1) / 2.0f) * kMini, ((rows - 1) / 2.0f - r) * kMini}, {kMini, kMini});
    return board;
}

// Uses the same formula as the cells in miniBoard, so columns and rows must be the numbers that
// board was built with, or the token lands off its cell. On a 4 x 3 board, column 1 and row 0 give
// (-29, 58). The token is 6 smaller than the cell, which leaves 3 of the cell showing on each
// side.
GameObject& token(GameObject& board, int columns, int rows, int column, int row, const char* sprite) {
    return kit::picture(board, std::string("Token") + std::to_string(row) + std::to_string(column), sprite,
                        {(column - (columns - 1) / 2.0f) * kMini, ((rows - 1) / 2.0f - row) * kMini},
                        {kMini - 6, kMini - 6});
}

// The page has the card's size and is given no position of its own, so its children can be placed
// as if they lay directly on the card.
GameObject& page(GameObject& card, const std::string& name, std::string_view title, std::string_view text) {
    GameObject& p = card.addChild(name);
    p.size = card.size;
    kit::label(p, "Title", std::string(title), {0, -50}, {520, 56}, 38, kit::palette::textOnLight, true);
    kit::label(p, "Text", std::string(text), {0, 60}, {520, 170}, 28, kit::palette::textOnLight);
    return p;
}
} // namespace

GameObject& buildHowToPlay(GameObject& parent) {
    namespace texts = core::texts;
    Popup p = popup(parent, "HowToPlay", std::string(texts::howToPlay), {600, 860});
    auto& rules = p.cover.addComponent<lobby::HowToPlay>();

    GameObject& drop = page(p.card, "Drop", texts::rulesDropTitle, texts::rulesDropText);
    GameObject& dropBoard = miniBoard(drop, 4, 3, -200);
    token(dropBoard, 4, 3, 1, 0, "Token/Yellow");
    token(dropBoard, 4, 3, 2, 0, "Token/Red");
    // x is -29, the centre of column 1 on a four-column board, so the piece hangs over the yellow
    // token. y is -339.2 and the piece reaches down to -313.2, just clear of the board's top edge
    // at -297.
    GameObject& falling = kit::picture(drop, "Falling", "Token/Red", {-kMini / 2, -200 - 2.4f * kMini}, {52, 52});
    // A child of the falling piece, so its position is relative to the piece and it stays beside
    // it if the piece is moved.
    GameObject& arrow = kit::picture(falling, "Arrow", "images/icon-back", {-50, 0}, {40, 40});
    arrow.rotation = -90;
    arrow.getComponent<ui::Image>()->color = kit::palette::textOnLight;

    GameObject& win = page(p.card, "Connect", texts::rulesWinTitle, texts::rulesWinText);
    GameObject& winBoard = miniBoard(win, 4, 4, -230);
    // Column and row are both i, which makes a rising diagonal. The highlight is placed on the
    // board by hand with the token formula worked out for 4 x 4: i = 0 gives (-87, 87), the bottom
    // left cell, and i = 3 gives (87, -87), the top right.
    for (int i = 0; i < 4; ++i) {
        token(winBoard, 4, 4, i, i, "Token/Red");
        kit::picture(winBoard, "Line" + std::to_string(i), "images/cell-highlight",
                     {(i - 1.5f) * kMini, (1.5f - i) * kMini}, {kMini, kMini})
            .getComponent<ui::Image>()
            ->color = kit::palette::gold;
    }
    token(winBoard, 4, 4, 1, 0, "Token/Yellow");
    token(winBoard, 4, 4, 2, 0, "Token/Yellow");
    token(winBoard, 4, 4, 3, 0, "Token/Yellow");

    GameObject& online = page(p.card, "Online", texts::rulesOnlineTitle, texts::rulesOnlineText);
    kit::picture(online, "Coin", "images/coin-on", {-150, -230}, {130, 130});
    GameObject& timer = kit::slider(online, "Timer", {70, -230}, {250, 26});
    timer.getComponent<ui::Slider>()->setValue(0.6f); // a turn part gone, as the board's timer shows it

    // This is the reading order, and the dots below are added in the same order from left to
    // right, so index i means the same page in both lists. A page added here needs a dot too: dotX
    // and the loop are fixed at three.
    rules.Pages = {&drop, &win, &online};
    const float dotX[3] = {-30, 0, 30};
    for (int i = 0; i < 3; ++i) {
        kit::picture(p.card, "Dot" + std::to_string(i + 1), "images/star-off", {dotX[i], 180}, {22, 22});
        // Only the lit stars are registered. The unlit ones stay in place behind them, and the lit
        // picture is 26 wide against 22, so it covers the unlit one when shown.
        rules.Dots.push_back(
            &kit::picture(p.card, "On" + std::to_string(i + 1), "images/star-on", {dotX[i], 180}, {26, 26}));
    }
    GameObject& skip =
        kit::button(p.card, "Skip", std::string(texts::rulesSkip), {-140, 290}, {230, 92}, kit::ButtonStyle::Grey, 32);
    kit::onTap(skip, [&rules] { rules.skip(); });
    rules.SkipButton = &skip;
    GameObject& next =
        kit::button(p.card, "Next", std::string(texts::rulesNext), {140, 290}, {230, 92}, kit::ButtonStyle::Green, 32);
    kit::onTap(next, [&rules] { rules.next(); });
    // Depends on kit::button naming its caption child "Text".
    rules.NextCaption = next.find("Text")->getComponent<ui::Text>();
    p.close.getComponent<ui::Button>()->onClick([&rules] { rules.close(); });
    p.cover.setActive(false);
    return p.cover;
}

// Without the panel, or with an object of that name that has no HowToPlay component, open runs at
// once. An empty open is skipped on that path, because calling an empty std::function throws.
// Otherwise open is moved into beforeGame, which from then on decides when it runs.
void rulesBeforeGame(GameObject& root, std::function<void()> open) {
    GameObject* panel = root.find("HowToPlay");
    auto* rules = panel ? panel->getComponent<lobby::HowToPlay>() : nullptr;
    if (rules)
        rules->beforeGame(std::move(open));
    else if (open)
        open();
}

} // namespace talvine::scenes
