/*
 * Chooses the first screen from the stored token. Without one, start shows a form and hides this
 * object; with one, it starts a refresh whose outcome reaches onUserVerificationDone, which loads
 * the lobby or shows registration.
 */
#include "account/StartUp.h"

#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"

namespace talvine::account {

void StartUp::start() {
    if (Register) Register->setActive(false);
    std::string token;
    try {
        token = service<prefs::PrefsStore>().getString("TOKEN");
    } catch (const std::exception&) {
        // A token that can't be read counts as none, so the player gets a form.
        token.clear();
    }
    if (token.empty()) {
        const bool loginFirst = core::GameManager::getInstance()->accountEntry().loginFirst;
        // Login is chosen only if it is both wanted and set; otherwise the choice falls back to
        // Register.
        if (engine::GameObject* panel = loginFirst && login ? login : Register) panel->setActive(true);
        if (loading) loading->setActive(false);
        gameObject().setActive(false);
        return;
    }
    if (loading) loading->setActive(true);
    core::GameManager::getInstance()->RefreshGameServer();
}

void StartUp::onEnable() {
    subscribeUntilHidden(core::BoardDelegate::onUserVerificationDone, &StartUp::onUserVerificationDone);
}

void StartUp::onUserVerificationDone(std::string, bool status) {
    if (status) {
        log::info("Load 1");
        engine().loadScene("Lobby");
        if (loading) loading->setActive(false);
        return;
    }
    if (loading) loading->setActive(false);
    if (Register) Register->setActive(true);
}

} // namespace talvine::account
