// The opponent's profile (a pop-up from their seat: picture, name, rating, games and the report button)
// and the report pop-up (the reasons, the send button and the line that tells what went wrong).
#include "core/Texts.h"
#include "online/ChatController.h"
#include "online/OpponentProfile.h"
#include "online/ReportPanel.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Button.h"
#include "scenes/LobbyPanels.h"
#include "scenes/OnlinePanels.h"

namespace talvine::scenes {

using engine::GameObject;
namespace opponentTexts = core::texts::opponent;

namespace {
// Builds the two popups about an opponent and connects them to the seat and the chat panel.
// buildOpponentPanels makes the profile first and the report after it, so the report lies on top
// when opened from the profile. The report can also be opened from the chat panel, whose
// ChatController it keeps. Buttons call the OpponentProfile or ReportPanel component, which holds
// pointers to the texts, buttons and icons it updates. The chat panel must therefore be built
// before these popups.
online::ReportPanel& reportPanel(GameObject& holder, online::ChatController& chat) {
    Popup p = popup(holder, "ReportPanel", std::string(opponentTexts::ReportTitle), {600, 780});
    auto& report = p.cover.addComponent<online::ReportPanel>();
    report.chat = &chat;
    report.Question = kit::label(p.card, "Question", "", {0, -230}, {540, 130}, 26, kit::palette::textOnLight)
                          .getComponent<ui::Text>();
    // The looks for the picked reason and for the rest. The buttons below are created grey, so
    // none appears picked at first.
    report.chosenReason = resources::loadSprite(kit::buttonSprite(kit::ButtonStyle::Blue));
    report.otherReason = resources::loadSprite(kit::buttonSprite(kit::ButtonStyle::Grey));
    const std::string_view captions[] = {opponentTexts::Abuse, opponentTexts::Cheating, opponentTexts::Other};
    const char* const names[] = {"Abuse", "Cheating", "Other"};
    // The index ties together the caption, the object name, the argument of choose and the slot in
    // reasons, so the lists must keep the same order. The buttons stand at -84, 16 and 116.
    for (int i = 0; i < 3; ++i) {
        GameObject& b = kit::button(p.card, names[i], std::string(captions[i]), {0, -84.0f + float(i) * 100}, {400, 84},
                                    kit::ButtonStyle::Grey, 30);
        b.getComponent<ui::Button>()->onClick([&report, i] { report.choose(i); });
        report.reasons[static_cast<std::size_t>(i)] = b.getComponent<ui::Button>();
    }
    GameObject& status = kit::label(p.card, "Status", "", {0, 210}, {540, 60}, 24, kit::palette::error, true);
    status.setActive(false);
    report.Status = status.getComponent<ui::Text>();
    GameObject& send =
        kit::button(p.card, "Send", std::string(opponentTexts::Send), {0, 300}, {360, 92}, kit::ButtonStyle::Red, 32);
    send.getComponent<ui::Button>()->onClick([&report] { report.send(); });
    report.SendButton = send.getComponent<ui::Button>();
    // Placed beside the send button, not on it: the button ends at x 180 and the icon, 64 wide,
    // begins at 194.
    GameObject& loading = loadingIcon(p.card, {226, 300}, 64);
    loading.setActive(false);
    report.loading = &loading;
    // Closing goes through the component and does not just hide the cover, so that the component
    // learns of it.
    p.close.getComponent<ui::Button>()->onClick([&report] { report.close(); });
    p.cover.setActive(false);
    return report;
}
} // namespace

void buildOpponentPanels(GameObject& root, GameObject& seat, GameObject& chatPanel) {
    GameObject& holder = root.addChild("OpponentPanels");
    // The holder is a plain group without an area of its own. The profile component sits on it and
    // not on the popup's cover, so hiding the cover leaves that component's object active.
    holder.size = {0, 0};
    auto& profile = holder.addComponent<online::OpponentProfile>();
    Popup p = popup(holder, "OpponentProfile", std::string(opponentTexts::Title), {600, 720});
    profile.Cover = &p.cover;
    profile.Avatar =
        kit::picture(p.card, "Avatar", "images/user-default", {0, -190}, {170, 170}).getComponent<ui::Image>();
    profile.Name = kit::label(p.card, "Name", "", {0, -66}, {540, 56}, 36, kit::palette::textOnLight, true)
                       .getComponent<ui::Text>();
    profile.Name->wrap = false;
    // A long name is kept on one line and may shrink from 36 down to 22.
    profile.Name->minFontSize = 22;
    // Uses the same tile as the player's own profile. At 250 wide and 134 either side of the
    // middle, the two leave a gap of 18.
    profile.Rating = statTile(p.card, "Rating", core::texts::profile::Rating, {-134, 50}, 250);
    profile.Games = statTile(p.card, "Games", core::texts::profile::Games, {134, 50}, 250);
    GameObject& loading = loadingIcon(p.card, {0, 50}, 90);
    loading.setActive(false);
    profile.loading = &loading;
    // The strip with the retry button starts hidden; the profile keeps the whole strip, with its
    // text as a child named Text.
    GameObject& problem = kit::panel(p.card, "Problem", {0, 166}, {560, 100}, true);
    kit::label(problem, "Text", "", {-80, -2}, {370, 86}, 24, kit::palette::textOnDark);
    GameObject& retry = kit::button(problem, "Retry", std::string(opponentTexts::Retry), {190, -2}, {150, 68},
                                    kit::ButtonStyle::Orange, 28);
    retry.getComponent<ui::Button>()->onClick([&profile] { profile.retry(); });
    problem.setActive(false);
    profile.Problem = &problem;
    GameObject& reportButton = kit::button(p.card, "Report", std::string(opponentTexts::Report), {0, 276}, {320, 92},
                                           kit::ButtonStyle::Red, 32);
    reportButton.getComponent<ui::Button>()->onClick([&profile] { profile.openReport(); });
    p.close.getComponent<ui::Button>()->onClick([&profile] { profile.close(); });
    p.cover.setActive(false);

    // The controller is dereferenced unchecked, so the chat panel must carry a ChatController.
    online::ReportPanel& report = reportPanel(holder, *chatPanel.getComponent<online::ChatController>());
    profile.report = &report;
    // Collects the buttons that lead to the report, so the report panel can reach them: this one,
    // and the chat's if it has one.
    report.openers.push_back(reportButton.getComponent<ui::Button>());
    // The chat's button is optional. Without it the report is still reachable from the profile.
    if (GameObject* fromChat = chatPanel.find("Report")) {
        fromChat->getComponent<ui::Button>()->onClick([&report] { report.open(); });
        report.openers.push_back(fromChat->getComponent<ui::Button>());
    }

    // Over the seat, so the seat itself keeps its look offline, where there is no profile to open.
    GameObject& tap = seat.addChild("ProfileTap");
    // The size is copied once, so the seat must have its final size before this call.
    tap.size = seat.size;
    tap.addComponent<ui::Button>().onClick([&profile] { profile.open(); });
    profile.SeatTap = &tap;
}

} // namespace talvine::scenes
