// The board screen's chat: a dark card under the board with the list of lines (the user's on the right
// in green bubbles, the opponent's on the left in white ones), the input and the send button; and the
// round control beside the top corner that shows and hides it, with the count of unseen lines; and the
// notes of an online match.
#include "online/ChatCell.h"
#include "online/ChatController.h"
#include "online/ChatScroll.h"
#include "online/ChatToggle.h"
#include "online/MatchNotices.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layout.h"
#include "scenes/OnlinePanels.h"
#include "scenes/UiKit.h"

namespace talvine::scenes {

using engine::GameObject;

namespace {
constexpr float kListWidth = 660;

engine::Template line(bool mine) {
    return [mine](GameObject& row) {
        row.size = {kListWidth - 20, 56};
        GameObject& bubble = row.addChild("Bubble");
        bubble.size = {200, 56};
        auto& look =
            bubble.addComponent<ui::Image>(resources::loadSprite(mine ? "images/bubble-mine" : "images/bubble-other"));
        look.slice = {28, 28, 28, 28};
        GameObject& text = kit::label(bubble, "Text", "", {0, -2}, {160, 40}, 24, kit::palette::textOnLight);
        auto& t = *text.getComponent<ui::Text>();
        t.halign = mine ? render::HAlign::Right : render::HAlign::Left;
        t.minFontSize = 14;
        auto& cell = row.addComponent<online::ChatCell>();
        cell.playerText = &t;
        cell.Bubble = &bubble;
        cell.mine = mine;
    };
}
} // namespace

GameObject& buildChatPanel(GameObject& root) {
    GameObject& panel = kit::panel(root, "ChatPanel", {0, 505}, {700, 256}, true);
    auto& chat = panel.addComponent<online::ChatController>();

    GameObject& list = panel.addChild("Container");
    list.position = {0, -34};
    list.size = {kListWidth, 172};
    auto& layout = list.addComponent<ui::VerticalList>();
    layout.spacing = 6;
    layout.padding = 4;
    list.addComponent<online::ChatScroll>();
    chat.Container = &list;
    chat.myCell = line(true);
    chat.opponentCell = line(false);

    GameObject& note = kit::label(panel, "Note", "", {0, -98}, {660, 34}, 22, kit::palette::gold, true);
    note.setActive(false);
    chat.Note = note.getComponent<ui::Text>();

    GameObject& field = kit::inputField(panel, "Input", "Say something...", {-56, 86}, {560, 68});
    chat.inputText = field.getComponent<ui::InputField>();
    chat.inputText->fontSize = 26;
    chat.inputText->onEndEdit = [&chat](const std::string&) { chat.sendChat(); };
    GameObject& send = kit::button(panel, "Send", "", {288, 86}, {96, 68}, kit::ButtonStyle::Green);
    kit::picture(send, "Icon", "images/icon-send", {0, -3}, {46, 46});
    send.getComponent<ui::Button>()->onClick([&chat] { chat.sendChat(); });

    GameObject& control = kit::iconButton(root, "ChatButton", "images/icon-chat", {262, -574}, 84);
    auto& toggle = control.addComponent<online::ChatToggle>();
    toggle.chatPanel = &panel;
    control.getComponent<ui::Button>()->onClick([&toggle] { toggle.toggle(); });
    chat.Button = &toggle;
    // The unread count: a red pill on the control's upper corner.
    GameObject& badge = control.addChild("Unread");
    badge.position = {32, -26};
    badge.size = {52, 39}; // the picture's own shape, so it needs no slicing
    badge.addComponent<ui::Image>(resources::loadSprite("images/badge"));
    GameObject& count = kit::label(badge, "Count", "", {0, -1}, {44, 30}, 24, kit::palette::textOnDark, true);
    auto& countText = *count.getComponent<ui::Text>();
    countText.wrap = false;
    countText.minFontSize = 16;
    toggle.Unread = &badge;
    toggle.UnreadCount = &countText;
    badge.setActive(false);
    return panel;
}

void buildMatchNotices(GameObject& root, GameObject& resultCard) {
    GameObject& holder = root.addChild("MatchNotices");
    holder.size = {0, 0};
    auto& notices = holder.addComponent<online::MatchNotices>();
    GameObject& toast = kit::panel(holder, "Toast", {0, -150}, {620, 84}, true);
    toast.getComponent<ui::Image>()->blocksTaps = false; // a note: the board stays playable under it
    notices.Toast = &toast;
    notices.ToastText =
        kit::label(toast, "Text", "", {0, -3}, {580, 70}, 28, kit::palette::gold, true).getComponent<ui::Text>();
    notices.Reason = kit::label(resultCard, "Reason", "", {0, 191}, {540, 36}, 28, kit::palette::error, true)
                         .getComponent<ui::Text>();
}

} // namespace talvine::scenes
