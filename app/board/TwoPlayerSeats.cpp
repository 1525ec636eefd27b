/*
 * Offers names for two local players, then stores what was entered and hands it to the match
 * before hiding the form. Stored names and seated names can differ, since the colour names are
 * filled in only for the match.
 */
#include "board/TwoPlayerSeats.h"

#include <string>

#include "core/GameManager.h"
#include "platform/engine/GameObject.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/InputField.h"

namespace talvine::board {

namespace {
constexpr const char* kYellowAvatar = "Avatar (2)";

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    // Text of blanks alone gives an empty name, which seat() replaces with the colour.
    if (first == std::string::npos) return {};
    // For two spaces, "Ann" and one space, first is 2 and the last letter is at 4, so 4 - 2 + 1 =
    // 3 characters are kept. Blanks inside a name stay.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}
} // namespace

void TwoPlayerSeats::onEnable() {
    const auto* prefs = findService<prefs::PrefsStore>();
    core::GameManager* gm = core::GameManager::getInstance();
    // Before any game here the user's own name stands for red (a user is known once logged in).
    std::string red;
    // A stored empty name counts too: red left blank last time is offered blank again, not as the
    // user's name.
    if (prefs && prefs->hasKey(RedNameKey))
        red = prefs->getString(RedNameKey);
    else if (gm && gm->match().CurrentUser && gm->match().CurrentUser->ID > 0)
        red = gm->match().CurrentUser->Name;
    if (RedName) RedName->setText(red); // the field keeps it within its limit
    if (YellowName) YellowName->setText(prefs ? prefs->getString(YellowNameKey) : "");
}

void TwoPlayerSeats::seat() {
    const std::string red = RedName ? trimmed(RedName->text()) : "";
    const std::string yellow = YellowName ? trimmed(YellowName->text()) : "";
    if (auto* prefs = findService<prefs::PrefsStore>()) {
        prefs->setString(RedNameKey, red);
        prefs->setString(YellowNameKey, yellow);
    }
    if (core::GameManager* gm = core::GameManager::getInstance())
        gm->matchWriter().seatTwoPlayers(red.empty() ? RedSeat : red, yellow.empty() ? YellowSeat : yellow,
                                         kYellowAvatar);
    close();
}

void TwoPlayerSeats::close() {
    gameObject().setActive(false);
}

} // namespace talvine::board
