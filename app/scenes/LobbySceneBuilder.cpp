// The lobby: the player bar (picture, name, balance, menu), the notice, the advert carousel, the
// video buttons and the four game modes, with the panels they open drawn on top.
#include "core/Texts.h"
#include "lobby/LobbyController.h"
#include "lobby/MenuPanel.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Button.h"
#include "scenes/LevelPanel.h"
#include "scenes/LobbyPanels.h"
#include "scenes/Scenes.h"
#include "scenes/TwoPlayerPanel.h"
#include "scenes/UiKit.h"
#include "wallet/AddCash.h"

namespace talvine::scenes {

namespace texts = core::texts;

using engine::GameObject;

namespace {
// Builds the lobby's object tree and wires it to the LobbyController on the canvas root.
// buildLobby adds that controller first; the row builders then lay out the screen, give the
// controller pointers to the objects it works with, and attach tap handlers that call it. The
// panels are added last, so they lie over the rows. Some panels are reached through pointers in
// the controller or the menu, others are looked up by name when a tap comes, so their object names
// matter. The handlers hold references to the root and the controller, which must outlive them.
constexpr engine::Color kSoftLight = engine::Color::rgb(0xffffff, 215);
constexpr engine::Color kPill = engine::Color::rgb(0x16104a, 235);

// Turns a kit label into a one-line caption that starts at the left edge of its box. The returned
// reference lets topBar store the text in the controller.
ui::Text& leftLabel(GameObject& parent, const std::string& name, const std::string& text, engine::Vec2 position,
                    engine::Vec2 size, int fontSize, engine::Color color, bool bold) {
    auto& t = *kit::label(parent, name, text, position, size, fontSize, color, bold).getComponent<ui::Text>();
    t.halign = render::HAlign::Left;
    t.wrap = false;
    return t;
}

// Positions count from the parent's centre, with y growing downwards: the bar is 676 wide at x
// -18, so it runs from -356 to 320. It fills the controller's userPic, Welcome, Name and coin.
void topBar(GameObject& root, lobby::LobbyController& lobby) {
    // The bar leaves the screen's upper right corner to the connection dot (ConnectionSignsBuilder).
    GameObject& bar = kit::panel(root, "TopBar", {-18, -570}, {676, 132}, true);
    GameObject& avatar = kit::picture(bar, "Avatar", "images/user-default", {-274, -2}, {100, 100});
    lobby.userPic = avatar.getComponent<ui::Image>();
    // The player's own profile.
    avatar.addComponent<ui::Button>();
    // The profile panel does not exist yet while the bar is built, so it is looked up at the tap.
    // If no object has that name, the tap does nothing.
    kit::onTap(avatar, [&root] {
        if (GameObject* profile = root.find("ProfilePanel")) profile->setActive(true);
    });
    lobby.Welcome = &leftLabel(bar, "Welcome", texts::lobby::Welcome, {-107, -24}, {190, 32}, 22, kSoftLight, false);
    lobby.Name = &leftLabel(bar, "Name", "", {-107, 14}, {190, 44}, 32, kit::palette::textOnDark, true);

    GameObject& balance = bar.addChild("Balance");
    balance.position = {116, -2};
    balance.size = {236, 72};
    auto& pill = balance.addComponent<ui::Image>(resources::loadSprite("images/input-field"), kPill);
    // Keeps 24 units along each edge of the sprite unstretched, so its border holds its shape at
    // 236 by 72.
    pill.slice = {24, 24, 24, 24};
    kit::picture(balance, "Coin", "images/coin-small", {-92, 0}, {54, 54});
    lobby.coin = &leftLabel(balance, "Coins", "0", {6, 0}, {120, 50}, 32, kit::palette::gold, true);
    GameObject& add = kit::button(balance, "AddCash", "", {94, 0}, {60, 60}, kit::ButtonStyle::Green);
    kit::picture(add, "Icon", "images/icon-add", {0, -2}, {40, 40});
    kit::onTap(add, [&lobby] { lobby.openAddCoinPanel(); });

    GameObject& menu = kit::button(bar, "Menu", "", {284, -2}, {84, 84}, kit::ButtonStyle::Blue);
    kit::picture(menu, "Icon", "images/icon-menu", {0, -3}, {54, 54});
    kit::onTap(menu, [&lobby] { lobby.openMenuPanel(); });
}

// The strip is built complete and then hidden, with an empty text. The controller receives both
// the text and the box, so it can fill the one and show the other without searching for them.
void notice(GameObject& root, lobby::LobbyController& lobby) {
    GameObject& box = kit::panel(root, "Notice", {0, -450}, {690, 96}, true);
    kit::picture(box, "Icon", "images/icon-info", {-300, -2}, {58, 58});
    auto& text =
        *kit::label(box, "Text", "", {-10, -2}, {500, 76}, 24, kit::palette::textOnDark).getComponent<ui::Text>();
    text.halign = render::HAlign::Left;
    GameObject& close = kit::iconButton(box, "Close", "images/icon-close", {304, -2}, 52);
    kit::onTap(close, [&lobby] { lobby.hideNotice(); });
    box.setActive(false);
    lobby.NoticeText = &text;
    lobby.NoticePanel = &box;
}

void carousel(GameObject& root, lobby::LobbyController& lobby) {
    // Behind the adverts: the game's emblem, so the lobby looks whole when there are none.
    GameObject& frame = kit::panel(root, "AdFrame", {0, -258}, {668, 268});
    // The frame is decoration, so it must not take taps; the advert's own button, added below,
    // handles them.
    frame.getComponent<ui::Image>()->blocksTaps = false;
    kit::picture(frame, "Logo", "images/logo", {0, -4}, {440, 220});
    // The advert is a sibling of the frame, added after it and therefore drawn over the emblem. At
    // 640 by 240 it stays inside the 668 by 268 frame.
    GameObject& ad = root.addChild("Advert");
    ad.position = {0, -262};
    ad.size = {640, 240};
    lobby.AdImage = &ad.addComponent<ui::Image>(resources::loadSprite("images/user-default"));
    // Adverts of other proportions are fitted into the box instead of being stretched to fill it.
    lobby.AdImage->preserveAspect = true;
    // Taps go to this script and not to the controller, which is given just the image.
    auto& script = ad.addComponent<lobby::AdScript>();
    ad.addComponent<ui::Button>().onClick([&script] { script.ClickMe(); });
}

void videoRow(GameObject& root, lobby::LobbyController& lobby) {
    GameObject& coins = kit::button(root, "FreeCoins", "", {-170, -76}, {320, 92}, kit::ButtonStyle::Orange);
    kit::picture(coins, "Icon", "images/icon-video", {-112, -3}, {58, 58});
    leftLabel(coins, "Text", texts::lobby::FreeCoins, {30, -3}, {200, 50}, 32, kit::palette::textOnDark, true);
    // The free-coins card comes up behind the rewarded video: its FreeCoin asks for the video's reward.
    kit::onTap(coins, [&lobby, &root] {
        // The card is switched on before the advert is asked for; swapping the two calls would
        // break the order described above.
        if (GameObject* card = root.find("FreeCoinPanel")) card->setActive(true);
        lobby.ShowRewardAd();
    });

    GameObject& video = kit::button(root, "Youtube", "", {170, -76}, {320, 92}, kit::ButtonStyle::Red);
    kit::picture(video, "Icon", "images/icon-play", {-112, -3}, {58, 58});
    leftLabel(video, "Text", texts::lobby::WatchUs, {30, -3}, {200, 50}, 32, kit::palette::textOnDark, true);
    kit::onTap(video, [&lobby] { lobby.clickOnVideo(); });
    // Hidden once its icon, caption and tap are in place, so showing it through youtubeIcon is
    // enough to make it work.
    video.setActive(false);
    lobby.youtubeIcon = &video;
}

// The button gets an empty caption because the tile draws its own title and subtitle. Children are
// added from back to front: the disc, then the icon on it, then the texts.
void modeTile(GameObject& parent, const std::string& name, const std::string& title, const std::string& subtitle,
              const std::string& icon, engine::Vec2 position, kit::ButtonStyle style, std::function<void()> launch) {
    GameObject& tile = kit::button(parent, name, "", position, {328, 282}, style);
    GameObject& disc = kit::picture(tile, "Disc", "images/panel-dark", {0, -46}, {138, 138});
    disc.getComponent<ui::Image>()->color = engine::Color::rgb(0xffffff, 70);
    disc.getComponent<ui::Image>()->slice = {32, 32, 32, 32};
    kit::picture(tile, "Icon", icon, {0, -48}, {112, 112});
    kit::label(tile, "Title", title, {0, 62}, {300, 50}, 36, kit::palette::textOnDark, true)
        .getComponent<ui::Text>()
        ->wrap = false;
    kit::label(tile, "Subtitle", subtitle, {0, 102}, {300, 34}, 22, kSoftLight);
    // The launch function was taken by value, so it can be moved into the handler, which then owns
    // it.
    kit::onTap(tile, std::move(launch));
}

void gameModes(GameObject& root, lobby::LobbyController& lobby) {
    kit::label(root, "ChooseGame", texts::lobby::ChooseGame, {0, -2}, {600, 46}, 30, kit::palette::gold, true);
    GameObject& leaders = kit::button(root, "Leaderboard", "", {252, -4}, {176, 48}, kit::ButtonStyle::Blue);
    kit::picture(leaders, "Icon", "images/icon-trophy", {-60, -2}, {36, 36});
    leftLabel(leaders, "Text", std::string(core::texts::leaderboard::Open), {20, -2}, {110, 36}, 24,
              kit::palette::textOnDark, true);
    // The leaderboard opens directly, without passing through the rules as the game tiles below
    // do.
    kit::onTap(leaders, [&root] {
        if (GameObject* board = root.find("LeaderboardPanel")) board->setActive(true);
    });
    GameObject& modes = root.addChild("Modes");
    modes.position = {0, 304};
    modes.size = {680, 580};
    // Every game opens through the rules the first time.
    auto rulesFirst = [&root](std::function<void()> open) {
        // The handler keeps its own copy of open and does not move it out on a tap, so the tile
        // still works on the second and later taps. rulesBeforeGame is asked on each tap and gets
        // the action to run.
        return [&root, open = std::move(open)] { rulesBeforeGame(root, open); };
    };
    // The returned handler stores the bare name pointer, so pass string literals, which live as
    // long as the program. The panel is searched for when the handler runs, as it is built after
    // the tiles.
    auto showPanel = [&root](const char* name) {
        return [&root, name] {
            if (GameObject* panel = root.find(name)) panel->setActive(true);
        };
    };
    // Tiles are 328 by 282 with centres at 170 and 146 either side of the middle, which leaves
    // gaps of 12 across and 10 down. A tap here runs the rules wrapper, which is handed the call
    // to LoadGameMultiplayerOnline.
    modeTile(modes, "PlayOnline", texts::lobby::PlayOnline, texts::lobby::PlayOnlineSubtitle, "images/icon-online",
             {-170, -146}, kit::ButtonStyle::Green, rulesFirst([&lobby] { lobby.LoadGameMultiplayerOnline(); }));
    modeTile(modes, "PrivateTable", texts::lobby::PrivateTable, texts::lobby::PrivateTableSubtitle,
             "images/icon-private", {170, -146}, kit::ButtonStyle::Blue,
             rulesFirst([&lobby] { lobby.LoadGameMultiplayerPrivate(); }));
    // The two local games take one step more: the tile shows a panel, and the callback given to
    // that panel in buildLobby loads the game.
    modeTile(modes, "VsComputer", texts::lobby::VsComputer, texts::lobby::VsComputerSubtitle, "images/icon-computer",
             {-170, 146}, kit::ButtonStyle::Orange, rulesFirst(showPanel("LevelPanel")));
    modeTile(modes, "TwoPlayers", texts::lobby::TwoPlayers, texts::lobby::TwoPlayersSubtitle, "images/icon-two-players",
             {170, 146}, kit::ButtonStyle::Red, rulesFirst(showPanel("TwoPlayerPanel")));
}
} // namespace

void buildLobby(engine::Scene& scene) {
    addAppWideObjects(scene);
    GameObject& root = kit::canvas(scene);
    auto& lobby = root.addComponent<lobby::LobbyController>();
    topBar(root, lobby);
    notice(root, lobby);
    carousel(root, lobby);
    videoRow(root, lobby);
    gameModes(root, lobby);

    // Panels, above the lobby in the order they stack.
    buildLevelPanel(root, [&lobby] { lobby.LoadGameOffline(); });
    buildTwoPlayerPanel(root, [&lobby] { lobby.LoadGameOfflineTwoPlayer(); });
    // A pointer is kept here, unlike for the level and two-player panels, which the tiles find by
    // name.
    lobby.TablePricePanel = &buildTablePricePanel(root);
    // The menu component sits on the panel's cover, so its gameObject() is the object to show or
    // hide. The panels it opens are built after it and so appear above it.
    lobby::MenuPanel& menu = buildMenuPanel(root);
    lobby.MenuPanelObject = &menu.gameObject();
    menu.TransactionPanel = &buildTransactionPanel(root);
    menu.WithDrawPanel = &buildWithdrawPanel(root);
    menu.ChangePasswordPanel = &buildChangePasswordPanel(root);
    // One add-cash panel serves both the menu entry and the plus button in the top bar.
    GameObject& addCash = buildAddCashPanel(root);
    menu.AddCashPanel = &addCash;
    lobby.AddCoinPanel = &addCash;
    // Copies the pointer set a few lines above, so the withdraw panel has to be built before this
    // line. The component must be found on the panel, as the result is used unchecked.
    addCash.getComponent<wallet::AddCash>()->RedeemPanel = menu.WithDrawPanel;
    menu.SettingPanel = &buildSettingsPanel(root);
    buildHowToPlay(root); // above the settings, which show it again
    // The results of these last builders are dropped. The free-coin, leaderboard and profile
    // panels are reached by name from the tap handlers, so renaming one would leave its button
    // without effect.
    buildFreeCoinPanel(root);
    buildLeaderboardPanel(root);
    buildProfilePanel(root);
}

} // namespace talvine::scenes
