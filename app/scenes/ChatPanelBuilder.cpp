// The board screen's chat: a dark card under the board with the list of lines (the user's on the right
// in green bubbles, the opponent's on the left in white ones), the mute and report controls over it, the
// palette of quick lines and emotes that takes its place when the smiley is tapped, the input and the
// send button; and the round control beside the top corner that shows and hides it, with the count of
// unseen lines; and the notes of an online match.
#include "core/Texts.h"
#include "online/ChatCell.h"
#include "online/ChatController.h"
#include "online/ChatScroll.h"
#include "online/ChatToggle.h"
#include "online/MatchNotices.h"
#include "online/QuickChat.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layout.h"
#include "scenes/OnlinePanels.h"
#include "scenes/UiKit.h"

namespace talvine::scenes {

namespace texts = core::texts;

using engine::GameObject;

namespace {
// Width of the list; each row is 20 narrower, 640.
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

// The panel's own line, centred in the list: the opponent is muted.
void mutedNote(GameObject& row) {
    row.size = {kListWidth - 20, 40};
    GameObject& body = row.addChild("Body");
    body.size = row.size;
    kit::label(body, "Text", std::string(core::texts::chat::Muted), {0, 0}, {kListWidth - 40, 34}, 20,
               engine::Color::rgb(0xb9b2d6), true);
}

GameObject& chip(GameObject& parent, const std::string& name, std::string_view text, engine::Vec2 position,
                 engine::Vec2 size, int fontSize, online::QuickChat& quick) {
    GameObject& b = kit::button(parent, name, std::string(text), position, size, kit::ButtonStyle::Blue, fontSize);
    b.getComponent<ui::Button>()->onClick([&quick, line = std::string(text)] { quick.send(line); });
    return b;
}

// Three rows over the list's place: the quick lines, three a row, then the emotes.
GameObject& palette(GameObject& panel, online::QuickChat& quick) {
    GameObject& box = panel.addChild("QuickChat");
    box.position = {0, -36};
    box.size = {kListWidth, 176};
    const auto& lines = core::texts::chat::QuickLines;
    for (std::size_t i = 0; i < lines.size(); ++i)
        chip(box, "Line" + std::to_string(i + 1), lines[i], {-218.0f + float(i % 3) * 218, i < 3 ? -58.0f : -2.0f},
             {210, 48}, 24, quick);
    const auto& emotes = core::texts::chat::Emotes;
    for (std::size_t i = 0; i < emotes.size(); ++i)
        chip(box, "Emote" + std::to_string(i + 1), emotes[i], {-275.0f + float(i) * 110, 56}, {100, 52}, 40, quick);
    box.setActive(false);
    return box;
}
} // namespace

GameObject& buildChatPanel(GameObject& root) {
    GameObject& panel = kit::panel(root, "ChatPanel", {0, 505}, {700, 256}, true);
    auto& chat = panel.addComponent<online::ChatController>();

    GameObject& list = panel.addChild("Container");
    list.position = {0, -9};
    list.size = {kListWidth, 122};
    auto& layout = list.addComponent<ui::VerticalList>();
    layout.spacing = 6;
    layout.padding = 2;
    list.addComponent<online::ChatScroll>();
    chat.Container = &list;
    chat.myCell = line(true);
    chat.opponentCell = line(false);
    chat.noteCell = mutedNote;

    // Over the list: mute on the left, report on the right, and between them why a line did not go.
    GameObject& mute = kit::button(panel, "Mute", std::string(core::texts::chat::Mute), {-270, -97}, {136, 50},
                                   kit::ButtonStyle::Grey, 22);
    mute.getComponent<ui::Button>()->onClick([&chat] { chat.toggleMute(); });
    chat.MuteCaption = mute.find("Text")->getComponent<ui::Text>();
    GameObject& report = kit::button(panel, "Report", std::string(core::texts::chat::Report), {270, -97}, {136, 50},
                                     kit::ButtonStyle::Red, 22);
    GameObject& note = kit::label(panel, "Note", "", {0, -97}, {380, 40}, 20, kit::palette::gold, true);
    note.getComponent<ui::Text>()->minFontSize = 14;
    note.setActive(false);
    chat.Note = note.getComponent<ui::Text>();

    auto& quick = panel.addComponent<online::QuickChat>();
    quick.chat = &chat;
    quick.Palette = &palette(panel, quick);
    quick.Lines = {&list, &mute, &report};
    quick.Note = &note;
    GameObject& smiley = kit::button(panel, "Quick", std::string(core::texts::chat::Quick), {-302, 86}, {76, 68},
                                     kit::ButtonStyle::Orange, 40);
    smiley.getComponent<ui::Button>()->onClick([&quick] { quick.toggle(); });

    GameObject& field = kit::inputField(panel, "Input", texts::chat::Placeholder, {-16, 86}, {484, 68});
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
