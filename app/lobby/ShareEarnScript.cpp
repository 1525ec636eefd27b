/*
 * Fills the page from the server's configuration and the current user each time it is shown, and
 * builds the invitation anew at every share.
 */
#include "lobby/ShareEarnScript.h"

#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "core/Texts.h"
#include "platform/engine/Engine.h"
#include "platform/settings/Settings.h"
#include "platform/share/Share.h"
#include "platform/ui/Text.h"

namespace talvine::lobby {

namespace texts = core::texts;

std::string ShareEarnScript::invitation(const std::string& referralCode, const std::string& storeLink) {
    return texts::shareEarn::invitation(referralCode, storeLink);
}

void ShareEarnScript::onEnable() {
    const core::GameManager& gm = *core::GameManager::getInstance();
    if (shareText) shareText->text = gm.config().ReferralText;
    if (codeText) codeText->text = gm.match().CurrentUser->RefralCode;
    if (copied) copied->setActive(false);
}

void ShareEarnScript::ShareApp() {
    core::BoardDelegate::shareText(invitation(core::GameManager::getInstance()->match().CurrentUser->RefralCode,
                                              settings::Settings::current().storeLink));
    // Without the phone's share sheet the invitation went to the clipboard: say so for a moment.
    if (share::androidBridge() || !copied) return;
    copied->setActive(true);
    // Drops the hide still pending from an earlier share. With shares at 0 and 2 seconds, the
    // first timer would hide the confirmation at 3; cancelled, it stays until 5.
    cancelAllInvokes();
    invoke(kCopiedSeconds, [this] { copied->setActive(false); });
}

void ShareEarnScript::backAction() {
    engine().loadSceneAsync("Lobby");
}

} // namespace talvine::lobby
