// The board screen: the game and turn line, seats, turn timer, the cell grid with its hover preview and hint
// mark, the practice help, the chat of online games, the result panel and the loading cover.
#include "board/BoardManager.h"
#include "board/BoardScene.h"
#include "board/BoardTimer.h"
#include "board/HoverPreview.h"
#include "board/LeaveQuestion.h"
#include "board/LoadScreen.h"
#include "board/Player.h"
#include "board/PlayerController.h"
#include "board/PracticeHelp.h"
#include "board/ResignQuestion.h"
#include "board/ResultPanel.h"
#include "board/StakeSettlement.h"
#include "board/TokenCell.h"
#include "board/TurnLine.h"
#include "core/Texts.h"
#include "platform/audio/Audio.h"
#include "platform/resources/Resources.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Layout.h"
#include "scenes/OnlinePanels.h"
#include "scenes/Scenes.h"
#include "scenes/UiKit.h"

namespace talvine::scenes {

namespace texts = core::texts;

using engine::GameObject;

namespace {
// Side of a cell in design units. The grid, its frame, the overlay and the hint mark are sized
// from it: 7 * 92 = 644 wide and 6 * 92 = 552 high.
constexpr float kCell = 92;

// One seat: the turn marker behind the avatar, the avatar, the token colour and the name.
board::Player& seat(GameObject& parent, const std::string& name, engine::Vec2 position) {
    GameObject& o = parent.addChild(name);
    o.position = position;
    o.size = {260, 260};
    // Added before the avatar so that it is drawn behind it. At 196 against the avatar's 156 it
    // shows as a ring 20 units wide.
    GameObject& turn = kit::picture(o, "TurnHolder", "images/turn-marker", {0, 0}, {196, 196});
    turn.setActive(false);
    kit::picture(o, "Avatar", "images/user-default", {0, 0}, {156, 156});
    kit::picture(o, "Token", "Token/Red", {62, 56}, {58, 58});
    GameObject& plate = o.addChild("Plate");
    plate.position = {0, 118};
    // With the seats at x = -190 and 190, plates 240 wide end at -70 and 70. The Resign button,
    // 128 wide, stands between them with 6 units to spare on either side, so a wider plate would
    // run into it.
    plate.size = {240, 52};
    plate.addComponent<ui::Image>(resources::loadSprite("images/seat-plate")).slice = {36, 32, 36, 32};
    kit::label(o, "Text", "", {0, 116}, {224, 44}, 28, kit::palette::textOnDark, true).getComponent<ui::Text>()->wrap =
        false;
    // Added last, when the seat's named children already exist.
    return o.addComponent<board::Player>();
}

engine::Template cellTemplate(resources::Sprite blank) {
    // The sprite is captured by value because the returned function is kept by the board manager
    // and runs after this call has ended. The layer helper inside may capture by reference, as it
    // is used only while one cell is being built.
    return [blank](GameObject& cell) {
        cell.size = {kCell, kCell};
        auto layer = [&](const char* name, resources::Sprite sprite) -> GameObject& {
            GameObject& o = cell.addChild(name);
            o.size = {kCell, kCell};
            o.addComponent<ui::Image>(std::move(sprite));
            return o;
        };
        // Layers are stacked in the order they are added: plate, token, glow, then the winning
        // mark on top. Plate and token both start with the blank sprite, so a new cell looks
        // empty.
        layer("Plate", blank);
        GameObject& token = layer("TokenImage", blank);
        // 86 instead of 92, which leaves 3 units free on each side, so tokens in neighbouring
        // cells do not touch.
        token.size = {kCell - 6, kCell - 6};
        GameObject& glow = layer("Glow", resources::loadSprite("images/cell-highlight"));
        glow.getComponent<ui::Image>()->color = engine::Color::rgb(0xffffff, 200);
        glow.setActive(false);
        GameObject& winner = layer("SelectedCircle", resources::loadSprite("images/cell-highlight"));
        winner.getComponent<ui::Image>()->color = kit::palette::gold;
        // 92 * 1.08 is about 99, so the winning mark reaches nearly 4 units past the cell on each
        // side and stays visible around the token.
        winner.scale = {1.08f, 1.08f};
        winner.setActive(false);

        auto& tc = cell.addComponent<board::TokenCell>();
        tc.TokenImage = token.getComponent<ui::Image>();
        tc.Glow = &glow;
        tc.SelectedCircle = &winner;
        // The handler refers to the TokenCell on the same object as the button, so the two go away
        // together.
        cell.addComponent<ui::Button>().onClick([&tc] { tc.clickOnCell(); });
        cell.addComponent<audio::AudioSource>("sounds/land");
    };
}

board::ResultPanel& resultPanel(GameObject& root, board::BoardManager& board) {
    // Unlike the two question covers, this one is not hidden by its builder.
    GameObject& cover = kit::dimmer(root, "ResultPanel");
    GameObject& card = kit::panel(cover, "Card", {0, board::ResultPanel::RaisedY}, {600, 720});
    auto& panel = cover.addComponent<board::ResultPanel>();
    panel.board = &board;
    panel.Card = &card;
    panel.gameId = settings::Settings::current().videoAdsGameId;
    panel.winBanner = resources::loadSprite("images/win-banner");
    panel.lossBanner = resources::loadSprite("images/lose-banner");
    panel.drawBanner = resources::loadSprite("images/draw-banner");
    // The win picture is just the starting image; the panel holds the win, loss and draw sprites
    // and has the Image to put them in.
    panel.Banner = kit::picture(card, "Banner", "images/win-banner", {0, -330}, {600, 160}).getComponent<ui::Image>();
    panel.TitleText = kit::label(card, "Title", "", {0, -340}, {440, 70}, 46, kit::palette::textOnDark, true)
                          .getComponent<ui::Text>();
    panel.lightStar = resources::loadSprite("images/star-on");
    panel.DarkStar = resources::loadSprite("images/star-off");
    // The middle star is larger and 30 units higher than its neighbours: i = 1 gives "Star2" at
    // (0, -180) with a size of 140, between two of 110 at y = -150.
    const float starX[3] = {-150, 0, 150}, starY[3] = {-150, -180, -150}, starSize[3] = {110, 140, 110};
    // Pushed from left to right, so the index in Stars is also the place on the card.
    for (int i = 0; i < 3; ++i)
        panel.Stars.push_back(kit::picture(card, "Star" + std::to_string(i + 1), "images/star-off",
                                           {starX[i], starY[i]}, {starSize[i], starSize[i]})
                                  .getComponent<ui::Image>());
    panel.lightCoin = resources::loadSprite("images/coin-on");
    panel.DarkCoin = resources::loadSprite("images/coin-off");
    panel.CoinImage = kit::picture(card, "Coin", "images/coin-off", {0, -10}, {130, 130}).getComponent<ui::Image>();
    panel.MessageText = kit::label(card, "Message", "", {0, 86}, {540, 64}, 30, kit::palette::textOnLight, true)
                            .getComponent<ui::Text>();
    // The coins of a stake game (online only, where there is no "Play again"), told from the game on.
    GameObject& settlement = root.addChild("StakeSettlement");
    // Placed under the root rather than the cover, so hiding the result panel does not deactivate
    // it. It draws nothing itself; the labels it fills are on the card.
    settlement.size = {0, 0};
    auto& stakes = settlement.addComponent<board::StakeSettlement>();
    stakes.Outcome = kit::label(card, "StakeResult", "", {0, 126}, {540, 44}, 30, kit::palette::textOnLight, true)
                         .getComponent<ui::Text>();
    // Balance covers y from 142 to 178 and Rating from 205 to 235, while the PlayAgain button
    // covers 150 to 246. These lines and that button therefore cannot be shown together.
    stakes.Balance = kit::label(card, "Balance", "", {0, 160}, {540, 36}, 26, kit::palette::textMuted, true)
                         .getComponent<ui::Text>();
    stakes.Rating =
        kit::label(card, "Rating", "", {0, 220}, {540, 30}, 26, kit::palette::textMuted, true).getComponent<ui::Text>();
    // Lowers the card to show the final position, and raises it again.
    GameObject& lower = kit::button(card, "Lower", "", {250, -212}, {68, 68}, kit::ButtonStyle::Blue);
    panel.LowerArrow = &kit::picture(lower, "Arrow", "images/icon-back", {0, -3}, {42, 42});
    // toggleLowered both lowers and raises, so one button and one handler serve for the two
    // directions.
    lower.getComponent<ui::Button>()->onClick([&panel] { panel.toggleLowered(); });
    GameObject& again =
        kit::button(card, "PlayAgain", texts::result::PlayAgain, {0, 198}, {400, 96}, kit::ButtonStyle::Orange, 34);
    again.getComponent<ui::Button>()->onClick([&panel] { panel.playAgain(); });
    panel.PlayAgainButton = &again;
    GameObject& back =
        kit::button(card, "Lobby", texts::result::BackToLobby, {0, 300}, {400, 96}, kit::ButtonStyle::Green, 34);
    back.getComponent<ui::Button>()->onClick([&panel] { panel.backToLobby(); });
    back.find("Text")->getComponent<ui::Text>()->minFontSize = 26; // beside the rematch online
    panel.LobbyButton = &back;
    panel.WinSound = &card.addChild("WinSound").addComponent<audio::AudioSource>("sounds/win");
    panel.LoseSound = &card.addChild("LoseSound").addComponent<audio::AudioSource>("sounds/lose");
    return panel;
}
// The question the way back asks while a game is under way (hidden when built).
board::LeaveQuestion& leaveQuestion(GameObject& root) {
    GameObject& cover = kit::dimmer(root, "LeaveQuestion");
    // The component sits on the cover, the object that is shown and hidden as a whole, and keeps
    // pointers to the two labels it fills. Both labels start empty, so the text has to be set
    // before the question is shown.
    auto& question = cover.addComponent<board::LeaveQuestion>();
    GameObject& card = kit::panel(cover, "Card", {0, 0}, {580, 440});
    question.Title = kit::label(card, "Title", "", {0, -140}, {520, 60}, 40, kit::palette::textOnLight, true)
                         .getComponent<ui::Text>();
    question.Detail =
        kit::label(card, "Text", "", {0, -40}, {500, 110}, 30, kit::palette::textOnLight).getComponent<ui::Text>();
    auto& stay = *kit::button(card, "Stay", texts::board::Stay, {-130, 120}, {220, 96}, kit::ButtonStyle::Green, 34)
                      .getComponent<ui::Button>();
    stay.onClick([&question] { question.stay(); });
    stay.backKey = true; // the back key asked the question; pressed again, it takes it back
    kit::button(card, "Leave", texts::common::Leave, {130, 120}, {220, 96}, kit::ButtonStyle::Red, 34)
        .getComponent<ui::Button>()
        ->onClick([&question] { question.leave(); });
    cover.setActive(false);
    return question;
}
// The question before resigning an online game (hidden when built).
board::ResignQuestion& resignQuestion(GameObject& root) {
    GameObject& cover = kit::dimmer(root, "ResignQuestion");
    auto& question = cover.addComponent<board::ResignQuestion>();
    // Same card size and button places as in leaveQuestion: the choice that keeps the game going
    // is green, on the left, and takes the back key; the one that ends it is red, on the right.
    GameObject& card = kit::panel(cover, "Card", {0, 0}, {580, 440});
    question.Title = kit::label(card, "Title", "", {0, -140}, {520, 60}, 40, kit::palette::textOnLight, true)
                         .getComponent<ui::Text>();
    question.Detail =
        kit::label(card, "Text", "", {0, -40}, {500, 110}, 30, kit::palette::textOnLight).getComponent<ui::Text>();
    auto& playOn = *kit::button(card, "PlayOn", std::string(core::texts::ResignKeepPlaying), {-130, 120}, {220, 96},
                                kit::ButtonStyle::Green, 34)
                        .getComponent<ui::Button>();
    playOn.onClick([&question] { question.playOn(); });
    playOn.backKey = true; // the back key keeps playing
    kit::button(card, "Resign", std::string(core::texts::ResignConfirm), {130, 120}, {220, 96}, kit::ButtonStyle::Red,
                34)
        .getComponent<ui::Button>()
        ->onClick([&question] { question.resign(); });
    cover.setActive(false);
    return question;
}

// Over the grid, where its cells lie and drawn above them, catching no taps: the faint disc under the mouse
// and the hint's mark over a column.
GameObject& boardOverlay(GameObject& root, board::BoardManager& board) {
    GameObject& overlay = root.addChild("BoardOverlay");
    // Position and size repeat those of the "Board" grid in buildBoard. If one is moved without
    // the other, the ghost and the hint mark no longer line up with the cells.
    overlay.position = {0, 70};
    overlay.size = {7 * kCell, 6 * kCell};
    GameObject& mark = overlay.addChild("HintMark");
    mark.size = {kCell - 4, 6 * kCell};
    auto& bar = mark.addComponent<ui::Image>(resources::loadSprite("images/button-grey"), kit::palette::gold);
    bar.slice = {36, 36, 36, 36};
    bar.opacity = 0.45f;
    // The column's top edge is at -3 * 92 = -276, so the arrow's centre is at -310. Being 64 high,
    // it ends 2 units above the board's cells.
    GameObject& arrow = kit::picture(mark, "Arrow", "images/icon-back", {0, -3 * kCell - 34}, {64, 64});
    arrow.rotation = -90;
    arrow.getComponent<ui::Image>()->color = kit::palette::gold;
    mark.setActive(false);
    // The same 86 units as a cell's token, so the preview has the size of the token that would
    // land there.
    GameObject& ghost = kit::picture(overlay, "Ghost", "Token/Red", {0, 0}, {kCell - 6, kCell - 6});
    ghost.setActive(false);
    // HoverPreview is on the overlay, which stays active, and not on the ghost, which starts
    // hidden.
    auto& preview = overlay.addComponent<board::HoverPreview>();
    preview.board = &board;
    preview.Ghost = ghost.getComponent<ui::Image>();
    return overlay;
}

// Under the board in practice games: Undo and Hint, and the line that says why one cannot be used now.
void practiceHelp(GameObject& root, board::BoardManager& board, GameObject& hintMark) {
    namespace texts = core::texts;
    GameObject& row = root.addChild("PracticeHelp");
    row.position = {0, 522};
    row.size = {600, 180};
    auto& help = row.addComponent<board::PracticeHelp>();
    help.board = &board;
    // The mark belongs to the board overlay, not to this row, so it is passed in; the overlay must
    // be built before the practice help.
    help.HintMark = &hintMark;
    GameObject& undo =
        kit::button(row, "Undo", std::string(texts::undoMove), {-140, 0}, {250, 96}, kit::ButtonStyle::Blue, 34);
    undo.getComponent<ui::Button>()->onClick([&help] { help.undo(); });
    help.UndoButton = undo.getComponent<ui::Button>();
    GameObject& hint =
        kit::button(row, "Hint", std::string(texts::hintMove), {140, 0}, {250, 96}, kit::ButtonStyle::Orange, 34);
    hint.getComponent<ui::Button>()->onClick([&help] { help.hint(); });
    help.HintButton = hint.getComponent<ui::Button>();
    // The caption is handed over besides the button, so the help can change the wording as well as
    // the button's state.
    help.HintCaption = hint.find("Text")->getComponent<ui::Text>();
    help.Note = kit::label(row, "Note", "", {0, 82}, {600, 40}, 26, kit::palette::gold, true).getComponent<ui::Text>();
}

// Over the seats: what game this is and whose turn it is.
void turnLine(GameObject& root, const board::BoardManager& board) {
    GameObject& line = root.addChild("TurnLine");
    line.position = {0, -570};
    // 440 wide around the centre, the line ends at x = -220; the Back button at the same height
    // ends at -254, so the two stay apart.
    line.size = {440, 96};
    auto& turn = line.addComponent<board::TurnLine>();
    turn.board = &board;
    turn.Game =
        kit::label(line, "Game", "", {0, -22}, {440, 40}, 28, kit::palette::gold, true).getComponent<ui::Text>();
    turn.Turn =
        kit::label(line, "Turn", "", {0, 22}, {440, 40}, 28, kit::palette::textOnDark, true).getComponent<ui::Text>();
}
} // namespace

// Builds the screen from back to front: a later child of the root is drawn over the earlier ones,
// so moving a block changes what covers what. Components are joined by plain pointers and
// references to objects of this scene, which means that whatever another part points to has to be
// built before it.
void buildBoard(engine::Scene& scene) {
    addAppWideObjects(scene);
    GameObject& root = kit::canvas(scene, "images/background-board");
    auto& frame = root.addComponent<board::BoardScene>();

    GameObject& seats = root.addChild("Seats");
    auto& players = seats.addComponent<board::PlayerController>();
    players.CurrentPlayer = &seat(seats, "PlayerSeat", {-190, -400});
    players.Opponent = &seat(seats, "OpponentSeat", {190, -400});
    kit::label(seats, "Versus", texts::common::Versus, {0, -410}, {120, 80}, 52, kit::palette::gold, true);

    // Shown as the scene is built, so its timer listens from the start; the board hides it until a turn.
    GameObject& timer = kit::slider(root, "TimerSlider", {0, -236}, {560, 26});
    timer.addComponent<board::BoardTimer>();

    GameObject& boardFrame = root.addChild("BoardFrame");
    boardFrame.position = {0, 70};
    // 36 more than the grid in both directions, 680 by 588, which leaves a border of 18 units
    // around the cells.
    boardFrame.size = {7 * kCell + 36, 6 * kCell + 36};
    boardFrame.addComponent<ui::Image>(resources::loadSprite("images/board-frame")).slice = {40, 40, 40, 40};

    GameObject& grid = root.addChild("Board");
    grid.position = {0, 70};
    grid.size = {7 * kCell, 6 * kCell};
    auto& layout = grid.addComponent<ui::GridLayout>();
    // Columns and cell size must agree with the grid's size above: seven cells of 92 fill the 644
    // units of a row.
    layout.columns = 7;
    layout.cellSize = {kCell, kCell};

    GameObject& controller = root.addChild("BoardManager");
    // Created early because the overlay, turn line, practice help and result panel take its
    // address. Its own fields are filled further down, so those builders must not read them while
    // building.
    auto& manager = controller.addComponent<board::BoardManager>();
    GameObject& overlay = boardOverlay(root, manager);

    // Stands from 395 to 465, in the gap between the frame's lower edge at 364 and the practice
    // buttons, which start at 474.
    GameObject& winner = kit::label(root, "WinnerText", "", {0, 430}, {600, 70}, 48, kit::palette::gold, true);
    turnLine(root, manager);
    // Looked up by the name boardOverlay gives it and dereferenced at once, so the two names must
    // stay the same.
    practiceHelp(root, manager, *overlay.find("HintMark"));

    GameObject& chat = buildChatPanel(root);

    manager.Board = &grid;
    manager.blank = resources::loadSprite("images/cell-blank");
    // The template gets the manager's own blank sprite, so new cells start with the picture the
    // manager holds as blank.
    manager.CellSample = cellTemplate(manager.blank);
    manager.WinnerText = winner.getComponent<ui::Text>();
    manager.chatPanel = &chat;
    manager.timerSlider = timer.getComponent<ui::Slider>();

    // Added after the board, chat and practice help so that it covers them; what is added below
    // lies above it.
    GameObject& cover = kit::dimmer(root, "LoadScreen");
    cover.addComponent<board::LoadScreen>();
    kit::picture(cover, "Spinner", "images/loading", {0, -40}, {120, 120});
    kit::label(cover, "Text", texts::common::StartingGame, {0, 70}, {600, 60}, 32);

    // Over the loading cover: the way back stays open while an online game waits for its opponent.
    GameObject& back = kit::iconButton(root, "Back", "images/icon-back", {-296, -574}, 84);
    back.getComponent<ui::Button>()->onClick([&frame] { frame.backAction(); });

    // Online only, from the first turn: between the seats under "VS", clear of the turn line above and a
    // step away from the board.
    GameObject& resign = kit::button(root, "Resign", std::string(core::texts::ResignButton), {0, -318}, {128, 54},
                                     kit::ButtonStyle::Red, 24);
    resign.getComponent<ui::Button>()->onClick([&frame] { frame.resignAction(); });
    frame.ResignButton = &resign;

    // The frame keeps the panel's object, not the component. It must be set before the next two
    // calls, which build onto it; the notices go on the child named "Card" by resultPanel.
    frame.ResultPanel = &resultPanel(root, manager).gameObject();
    buildMatchNotices(root, *frame.ResultPanel->find("Card"));
    buildRematchOffer(root, *frame.ResultPanel);
    // Built after the result panel, so the question is drawn over it if both are open.
    frame.Question = &leaveQuestion(root);
    // Needs players.Opponent and the chat panel, both set earlier in this function.
    buildOpponentPanels(root, players.Opponent->gameObject(), chat);
    frame.Resign = &resignQuestion(root);
}

} // namespace talvine::scenes
