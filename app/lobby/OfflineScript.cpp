#include "lobby/OfflineScript.h"

#include "core/AccountService.h"
#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "core/Texts.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace talvine::lobby {

namespace texts = core::texts;

namespace {
// A fresh record for the other seat of a game on this device.
void offlineOpponent(const char* name, const char* avatar, bool bot) {
    core::GameManager::getInstance()->matchWriter().seatOfflineOpponent(name, avatar, bot);
}
} // namespace

void prepareComputerGame() {
    offlineOpponent(texts::offline::ComputerName, "Avatar (1)", true);
}

void OfflineScript::start() {
    core::MatchWriter match = core::GameManager::getInstance()->matchWriter();
    match.seatPlaceholderUser(texts::offline::PlayerName, "Avatar (1)", "000000000000");
    match.prepareBoard();
}

void OfflineScript::onEnable() {
    subscribeUntilHidden(core::BoardDelegate::onUserVerificationDone, &OfflineScript::onUserVerificationDone);
    // trying_ outlives a hide of this screen, so the indicator is set from it and not simply
    // switched off.
    if (waiting) waiting->setActive(trying_);
}

void OfflineScript::tryConnection() {
    auto* account = findService<core::AccountService>();
    if (trying_ || !account) return;
    // Set before the request goes out: the callback tests trying_ and would ignore an answer given
    // during the call itself.
    trying_ = true;
    if (retryButton) retryButton->interactable = false;
    if (waiting) waiting->setActive(true);
    showStatus(texts::offline::Trying, false);
    // Both the callback and the timer carry this number. If attempt 1 timed out and attempt 2 is
    // running, a late answer to 1 fails the comparison with 2 and cannot end the newer retry.
    const unsigned attempt = ++attempt_;
    account->retryRefresh({*this, [this, attempt](bool reached) {
                               if (attempt != attempt_ || !trying_) return;
                               // Reached: the refresh reply decides where the app goes (lobby,
                               // maintenance, update or registration).
                               finishRetry(reached ? "" : texts::offline::StillOffline);
                           }});
    startRoutine(giveUpLater(attempt));
}

engine::Routine OfflineScript::giveUpLater(unsigned attempt) {
    co_await engine::WaitSeconds{kRetryPatience};
    if (attempt == attempt_ && trying_) finishRetry(texts::offline::NoAnswer);
}

void OfflineScript::showStatus(const std::string& text, bool problem) {
    if (!status) return;
    status->text = text;
    status->color = problem ? engine::Color::rgb(0xe5484d) : engine::Color::rgb(0x7d7096);
}

// An empty text, as passed when the backend was reached, clears the status line.
void OfflineScript::finishRetry(const std::string& text) {
    trying_ = false;
    if (retryButton) retryButton->interactable = true;
    if (waiting) waiting->setActive(false);
    showStatus(text, true);
}

void OfflineScript::onUserVerificationDone(std::string, bool ok) {
    // A failed verification leaves this screen as it is.
    if (ok) engine().loadSceneAsync("Lobby");
}

void OfflineScript::LoadGameOffline() {
    // The opponent is seated before the board scene is asked for.
    prepareComputerGame();
    engine().loadSceneAsync("Board");
}

void OfflineScript::LoadGameOfflineTwoPlayer() {
    // The two players' panel has seated them under their names.
    engine().loadSceneAsync("Board");
}

} // namespace talvine::lobby
