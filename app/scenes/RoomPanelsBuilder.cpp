// The room panel (the waiting window of a stake table, the code part of a private table, the status line
// and the way out) and the private-join panel (the code field, the join button, the stake question and the
// status line).
#include "core/Texts.h"
#include "online/CreateTable.h"
#include "online/OpponentSearchingWindow.h"
#include "online/PrivateJoinGame.h"
#include "platform/resources/Resources.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Button.h"
#include "scenes/LobbyPanels.h"
#include "scenes/OnlinePanels.h"

namespace talvine::scenes {

namespace texts = core::texts;

using engine::GameObject;

namespace {

// A round picture in the seat's ring, with the name on a plate under it (as the board's seats).
void seat(GameObject& parent, const std::string& name, float x, ui::Image*& picture, ui::Text*& caption) {
    // Ring and picture share one centre: 210 against 170 leaves 20 units of ring showing on each
    // side.
    kit::picture(parent, name + "Ring", "images/turn-marker", {x, -40}, {210, 210});
    // picture and caption are references to the caller's own pointers, so these assignments fill
    // the fields of the window component directly. The component therefore has to exist before
    // seat() is called.
    picture =
        kit::picture(parent, name + "Image", "images/user-default", {x, -40}, {170, 170}).getComponent<ui::Image>();
    // The plate and the name are children of parent, not of the ring, so x has to be repeated for
    // each part to keep a seat in one column.
    GameObject& plate = parent.addChild(name + "Plate");
    plate.position = {x, 92};
    plate.size = {224, 52};
    plate.addComponent<ui::Image>(resources::loadSprite("images/seat-plate")).slice = {36, 32, 36, 32};
    caption = kit::label(parent, name + "Name", "", {x, 90}, {204, 44}, 26, kit::palette::textOnDark, true)
                  .getComponent<ui::Text>();
    // The plate is 52 units high, enough for one line of 26-unit text with a margin, so a long
    // name must not break onto a second line.
    caption->wrap = false;
}

// Builds the window and its OpponentSearchingWindow, hands the component the labels and pictures
// it will write to, and returns the window hidden. It takes the same place and size on the card as
// codePart(), so the two are meant to be shown one at a time.
GameObject& waitingWindow(GameObject& card, online::CreateTable& table) {
    GameObject& window = card.addChild("OpponentFind");
    window.position = {0, -60};
    window.size = {560, 440};
    // The KeepWaiting handler below keeps a reference to this component and outlives the function,
    // so the component must stay at its address for as long as that button can be tapped.
    auto& w = window.addComponent<online::OpponentSearchingWindow>();
    kit::label(window, "Title", texts::onlineTable::Finding, {0, -190}, {520, 50}, 32, kit::palette::textOnLight, true);
    seat(window, "Player", -150, w.PlayerImage, w.PlayerName);
    seat(window, "Opponent", 150, w.OpponentImage, w.OpponentName);
    kit::label(window, "Versus", texts::common::Versus, {0, -40}, {100, 70}, 48, kit::palette::gold, true);
    // Stake and Elapsed start empty and are kept as pointers, because their words are known only
    // once a table is being waited on.
    w.Stake = kit::label(window, "Stake", "", {0, 166}, {540, 44}, 28, kit::palette::textOnLight, true)
                  .getComponent<ui::Text>();
    w.Elapsed = kit::label(window, "Elapsed", "", {0, 208}, {400, 36}, 26, kit::palette::textMuted, true)
                    .getComponent<ui::Text>();
    // The limit is read once, while the panel is built. A later change of the setting does not
    // reach this window through this line.
    w.WaitSeconds = settings::Settings::current().opponentWaitSeconds;

    // After a while without an opponent: wait on, or leave the table.
    GameObject& offer = kit::panel(window, "TimeOut", {0, -24}, {548, 304}, true);
    // The offer lies over the seats: centred at -24 and 304 high, it spans -176 to 128, while
    // rings and plates span -145 to 118. The stake line, which starts at 144, stays readable below
    // it.
    kit::label(offer, "Question", texts::onlineTable::NobodyYet, {0, -62}, {470, 120}, 28, kit::palette::textOnDark,
               true);
    kit::button(offer, "KeepWaiting", texts::onlineTable::KeepWaiting, {-122, 74}, {226, 92}, kit::ButtonStyle::Green,
                28)
        .getComponent<ui::Button>()
        ->onClick([&w] { w.keepWaiting(); });
    // Waiting on concerns only this window, but leaving concerns the room, so this button goes to
    // the table, to the same leaveRoom() as the panel's own Leave and close buttons.
    kit::button(offer, "Leave", texts::common::Leave, {122, 74}, {226, 92}, kit::ButtonStyle::Red, 30)
        .getComponent<ui::Button>()
        ->onClick([&table] { table.leaveRoom(); });
    // The offer is a child of the window, so it shows only when both are active. It starts hidden
    // and is reached through w.TimeOut.
    offer.setActive(false);
    w.TimeOut = &offer;
    window.setActive(false);
    return window;
}

GameObject& codePart(GameObject& card, online::CreateTable& table) {
    GameObject& part = card.addChild("ShareCodePanel");
    part.position = {0, -60};
    part.size = {560, 440};
    kit::label(part, "Title", texts::onlineTable::CodeTitle, {0, -190}, {520, 50}, 32, kit::palette::textOnLight, true);
    GameObject& box = kit::panel(part, "CodeBox", {0, -90}, {420, 130}, true);
    // RoomID is the label that shows the code, not the code itself. It stays empty until the table
    // writes to it.
    table.RoomID =
        kit::label(box, "RoomID", "", {0, -4}, {380, 90}, 64, kit::palette::gold, true).getComponent<ui::Text>();
    table.RoomID->wrap = false;
    table.CodeStake =
        kit::label(part, "Stake", "", {0, 10}, {540, 40}, 27, kit::palette::textOnLight, true).getComponent<ui::Text>();
    GameObject& copy =
        kit::button(part, "Copy", texts::onlineTable::CopyCode, {0, 84}, {340, 92}, kit::ButtonStyle::Blue, 32);
    // The caption moves 28 to the right to make room for the icon, which spans -143 to -93 in a
    // button whose left edge is at -170. The lookup relies on the button's label child being named
    // "Text".
    copy.find("Text")->position.x = 28;
    kit::picture(copy, "Icon", "images/icon-copy", {-118, -3}, {50, 50});
    copy.getComponent<ui::Button>()->onClick([&table] { table.shareCode(); });
    GameObject& copied = kit::label(part, "Copied", texts::onlineTable::Copied, {0, 148}, {520, 40}, 26,
                                    engine::Color::rgb(0x2e9e4f), true);
    // Hidden at build, so the note does not claim a copy before one was made; the table switches
    // it through CopiedNote.
    copied.setActive(false);
    table.CopiedNote = &copied;
    kit::label(part, "Hint", texts::onlineTable::CodeHint, {0, 204}, {520, 70}, 26, kit::palette::textMuted);
    part.setActive(false);
    return part;
}
// The friend's table's stake, asked about before anything is paid.
void stakeQuestion(GameObject& card, online::PrivateJoinGame& join) {
    // This part covers the area of the code entry on the same card, which is why the entry widgets
    // are collected in join.CodeEntry and this part starts hidden.
    GameObject& part = card.addChild("Confirm");
    part.position = {0, -60};
    part.size = {560, 360};
    kit::label(part, "Title", texts::onlineTable::FriendsTable, {0, -130}, {520, 50}, 32, kit::palette::textOnLight,
               true);
    kit::panel(part, "StakeBox", {0, -46}, {520, 92}, true);
    join.ConfirmStake =
        kit::label(part, "Stake", "", {0, -49}, {490, 70}, 28, kit::palette::gold, true).getComponent<ui::Text>();
    join.ConfirmCoins =
        kit::label(part, "Coins", "", {0, 32}, {520, 40}, 26, kit::palette::textMuted, true).getComponent<ui::Text>();
    GameObject& cancel =
        kit::button(part, "Cancel", texts::common::Cancel, {-160, 116}, {200, 96}, kit::ButtonStyle::Red, 32);
    cancel.getComponent<ui::Button>()->onClick([&join] { join.decline(); });
    // The button is made without a caption and gets its own label below, kept in PayCaption so
    // that its words can be set later. The label is 276 wide in a 300 button, 12 units clear on
    // each side, and is held to one line.
    GameObject& pay = kit::button(part, "Pay", "", {100, 116}, {300, 96}, kit::ButtonStyle::Green, 32);
    join.PayButton = pay.getComponent<ui::Button>();
    join.PayButton->onClick([&join] { join.pay(); });
    join.PayCaption =
        kit::label(pay, "Text", "", {0, -3}, {276, 84}, 32, kit::palette::textOnDark, true).getComponent<ui::Text>();
    join.PayCaption->wrap = false;
    // On the card this hint ends at -60 + 178 + 17 = 135, just above the error line, which begins
    // at 140.
    kit::label(part, "Hint", texts::onlineTable::NothingYet, {0, 178}, {520, 34}, 24, kit::palette::textMuted);
    join.Confirm = &part;
    part.setActive(false);
}
} // namespace

// Builds the panel from popup() and returns its cover, hidden. CreateTable is added to the cover
// before the parts are built, because waitingWindow() and codePart() write into its fields and
// their buttons capture it. behind is only stored here, so it must outlive the table's use of it.
GameObject& buildOnlinePanel(GameObject& parent, GameObject& behind) {
    Popup p = popup(parent, "OnlinePanel", texts::onlineTable::Title, {620, 880});
    auto& table = p.cover.addComponent<online::CreateTable>();
    table.Behind = &behind;
    // The path follows child names given in popup(), so renaming "Ribbon" or "Title" there breaks
    // this lookup. The heading is kept so that the table can change it.
    table.Heading = p.card.find("Ribbon/Title")->getComponent<ui::Text>();
    table.OpponentFind = &waitingWindow(p.card, table);
    table.ShareCodePanel = &codePart(p.card, table);
    // This icon is left active, unlike the one in the join panel, so it is on as soon as the cover
    // is shown unless the table switches it off.
    GameObject& loading = loadingIcon(p.card, {0, -80}, 120);
    table.loading = &loading;
    table.RoomMessage = kit::label(p.card, "RoomMessage", "", {0, 250}, {540, 44}, 26, kit::palette::textMuted, true)
                            .getComponent<ui::Text>();
    GameObject& leave =
        kit::button(p.card, "Leave", texts::onlineTable::LeaveTable, {0, 346}, {360, 96}, kit::ButtonStyle::Red, 34);
    leave.getComponent<ui::Button>()->onClick([&table] { table.leaveRoom(); });
    // Closing is the same as leaving: the cross must not merely hide the panel while the room goes
    // on.
    p.close.getComponent<ui::Button>()->onClick([&table] { table.leaveRoom(); });
    p.cover.setActive(false);
    return p.cover;
}

// Builds the panel in two steps that share one card: the code entry, active from the start, and
// the stake question, hidden. PrivateJoinGame sits on the cover and holds pointers to both, and
// the cover is returned hidden.
GameObject& buildJoinGamePanel(GameObject& parent, GameObject& behind) {
    Popup p = popup(parent, "JoinGamePanel", texts::joinTable::Title, {600, 640});
    auto& join = p.cover.addComponent<online::PrivateJoinGame>();
    join.Behind = &behind;
    GameObject& info =
        kit::label(p.card, "Info", texts::joinTable::Info, {0, -170}, {520, 70}, 30, kit::palette::textOnLight, true);
    GameObject& field = kit::inputField(p.card, "Code", texts::joinTable::CodePlaceholder, {0, -70}, {440, 96});
    join.PrivatePanelCode = field.getComponent<ui::InputField>();
    join.PrivatePanelCode->characterLimit = 32;
    join.PrivatePanelCode->fontSize = 40;
    // The new text is dropped here, since codeChanged() takes no argument; the field stays
    // reachable through PrivatePanelCode.
    join.PrivatePanelCode->onValueChanged = [&join](const std::string&) { join.codeChanged(); };
    GameObject& button =
        kit::button(p.card, "JoinButton", texts::joinTable::Join, {0, 60}, {300, 100}, kit::ButtonStyle::Green, 38);
    join.JoinButton = button.getComponent<ui::Button>();
    join.JoinButton->onClick([&join] { join.joinGame(); });
    // These three make up the code step and can be switched as a group. The title, the close
    // button and RoomMessage are left out because they serve both steps.
    join.CodeEntry = {&info, &field, &button};
    stakeQuestion(p.card, join);
    // The icon stands beside the join button, not over it: the button ends at x = 150 and the
    // icon, 76 wide around 210, begins at 172.
    GameObject& loading = loadingIcon(p.card, {210, 60}, 76);
    loading.setActive(false);
    join.loading = &loading;
    join.RoomMessage = kit::label(p.card, "RoomMessage", "", {0, 180}, {540, 80}, 28, kit::palette::error, true)
                           .getComponent<ui::Text>();
    p.close.getComponent<ui::Button>()->onClick([&join] { join.closePanel(); });
    p.cover.setActive(false);
    return p.cover;
}

} // namespace talvine::scenes
