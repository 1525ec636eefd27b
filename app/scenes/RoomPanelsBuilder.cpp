// The room panel (the waiting window of a stake table, the code part of a private table, the status line
// and the way out) and the private-join panel (the code field, the join button and the status line).
#include "online/CreateTable.h"
#include "online/OpponentSearchingWindow.h"
#include "online/PrivateJoinGame.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Button.h"
#include "scenes/LobbyPanels.h"
#include "scenes/OnlinePanels.h"

namespace talvine::scenes {

using engine::GameObject;

namespace {
// A round picture in the seat's ring, with the name on a plate under it (as the board's seats).
void seat(GameObject& parent, const std::string& name, float x, ui::Image*& picture, ui::Text*& caption) {
    // Ring and picture share one centre. The ring is 210 across and the picture 170, so a rim of
    // 20 units shows all round. Its lower edge falls at -40 + 105 = 65, and the plate begins just
    // under it at 92 - 26 = 66.
    kit::picture(parent, name + "Ring", "images/turn-marker", {x, -40}, {210, 210});
    // The picture and caption parameters are references to the caller's own pointers, so these
    // assignments connect the seat straight to the waiting window's component.
    picture =
        kit::picture(parent, name + "Image", "images/user-default", {x, -40}, {170, 170}).getComponent<ui::Image>();
    GameObject& plate = parent.addChild(name + "Plate");
    plate.position = {x, 92};
    plate.size = {224, 52};
    plate.addComponent<ui::Image>(resources::loadSprite("images/seat-plate")).slice = {36, 32, 36, 32};
    caption = kit::label(parent, name + "Name", "", {x, 90}, {204, 44}, 26, kit::palette::textOnDark, true)
                  .getComponent<ui::Text>();
    // The plate is only 52 units high, so a long name has to stay on one line.
    caption->wrap = false;
}

// Returns the window hidden. It takes the same place and size on the card as the code part below,
// so the two are alternatives and would cover each other if both were active.
GameObject& waitingWindow(GameObject& card) {
    GameObject& window = card.addChild("OpponentFind");
    window.position = {0, -60};
    window.size = {560, 440};
    auto& w = window.addComponent<online::OpponentSearchingWindow>();
    kit::label(window, "Title", "Finding an opponent", {0, -190}, {520, 50}, 32, kit::palette::textOnLight, true);
    // Seats at -150 and 150 with rings 105 in radius leave the strip from -45 to 45 free for the
    // "VS" between them.
    seat(window, "Player", -150, w.PlayerImage, w.PlayerName);
    seat(window, "Opponent", 150, w.OpponentImage, w.OpponentName);
    kit::label(window, "Versus", "VS", {0, -40}, {100, 70}, 48, kit::palette::gold, true);
    w.Stake = kit::label(window, "Stake", "", {0, 170}, {400, 44}, 28, kit::palette::textMuted, true)
                  .getComponent<ui::Text>();
    window.setActive(false);
    return window;
}

// Takes the table component because it fills in RoomID and CopiedNote itself; the caller only
// stores the returned part, which starts hidden.
GameObject& codePart(GameObject& card, online::CreateTable& table) {
    GameObject& part = card.addChild("ShareCodePanel");
    part.position = {0, -60};
    part.size = {560, 440};
    kit::label(part, "Title", "Your table code", {0, -190}, {520, 50}, 32, kit::palette::textOnLight, true);
    GameObject& box = kit::panel(part, "CodeBox", {0, -90}, {420, 130}, true);
    table.RoomID =
        kit::label(box, "RoomID", "", {0, -4}, {380, 90}, 64, kit::palette::gold, true).getComponent<ui::Text>();
    table.RoomID->wrap = false;
    GameObject& copy = kit::button(part, "Copy", "Copy Code", {0, 40}, {340, 92}, kit::ButtonStyle::Blue, 32);
    // The caption moves right to make room for the icon, which spans -143 to -93 inside a button
    // reaching from -170 to 170.
    copy.find("Text")->position.x = 28;
    kit::picture(copy, "Icon", "images/icon-copy", {-118, -3}, {50, 50});
    // The handler keeps a reference to the table component, so that component must live as long as
    // the button. Both hang under the same cover.
    copy.getComponent<ui::Button>()->onClick([&table] { table.shareCode(); });
    GameObject& copied = kit::label(part, "Copied", "Copied. Send it to your friend.", {0, 112}, {520, 40}, 26,
                                    engine::Color::rgb(0x2e9e4f), true);
    // Nothing in this builder shows the note again; the table gets it as CopiedNote for that.
    copied.setActive(false);
    table.CopiedNote = &copied;
    kit::label(part, "Hint", "The game starts as soon as your friend joins with this code.", {0, 176}, {520, 70}, 26,
               kit::palette::textMuted);
    part.setActive(false);
    return part;
}
} // namespace

// The component sits on the cover and its parts on the card. The behind object is stored for the
// component, and the cover is returned hidden, so the caller decides when the panel appears.
GameObject& buildOnlinePanel(GameObject& parent, GameObject& behind) {
    Popup p = popup(parent, "OnlinePanel", "Online Table", {620, 880});
    auto& table = p.cover.addComponent<online::CreateTable>();
    table.Behind = &behind;
    // The path depends on the object names popup() gives to the ribbon and its label; renaming
    // them there breaks this lookup.
    table.Heading = p.card.find("Ribbon/Title")->getComponent<ui::Text>();
    table.OpponentFind = &waitingWindow(p.card);
    table.ShareCodePanel = &codePart(p.card, table);
    GameObject& loading = loadingIcon(p.card, {0, -80}, 120);
    table.loading = &loading;
    table.RoomMessage = kit::label(p.card, "RoomMessage", "", {0, 250}, {540, 44}, 26, kit::palette::textMuted, true)
                            .getComponent<ui::Text>();
    GameObject& leave = kit::button(p.card, "Leave", "Leave Table", {0, 346}, {360, 96}, kit::ButtonStyle::Red, 34);
    leave.getComponent<ui::Button>()->onClick([&table] { table.leaveRoom(); });
    // Closing the panel means leaving the table, so the cross runs the same leaveRoom as the red
    // button instead of just hiding the cover.
    p.close.getComponent<ui::Button>()->onClick([&table] { table.leaveRoom(); });
    p.cover.setActive(false);
    return p.cover;
}

// Built like the room panel: the component goes on the cover first, so the widgets made afterwards
// can be stored in it and their handlers can refer to it.
GameObject& buildJoinGamePanel(GameObject& parent, GameObject& behind) {
    Popup p = popup(parent, "JoinGamePanel", "Join Table", {600, 640});
    auto& join = p.cover.addComponent<online::PrivateJoinGame>();
    join.Behind = &behind;
    kit::label(p.card, "Info", "Enter the code of your friend's table.", {0, -170}, {520, 70}, 30,
               kit::palette::textOnLight, true);
    GameObject& field = kit::inputField(p.card, "Code", "Table code", {0, -70}, {440, 96});
    join.PrivatePanelCode = field.getComponent<ui::InputField>();
    join.PrivatePanelCode->characterLimit = 32;
    join.PrivatePanelCode->fontSize = 40;
    // The new text is ignored here because the component already holds the field through
    // PrivatePanelCode.
    join.PrivatePanelCode->onValueChanged = [&join](const std::string&) { join.codeChanged(); };
    GameObject& button = kit::button(p.card, "JoinButton", "Join", {0, 60}, {300, 100}, kit::ButtonStyle::Green, 38);
    join.JoinButton = button.getComponent<ui::Button>();
    join.JoinButton->onClick([&join] { join.joinGame(); });
    // Stands beside the button, not over it: the button ends at 150 and the icon starts at 210 -
    // 38 = 172. It is switched off on its own, so opening the panel does not show it.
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
