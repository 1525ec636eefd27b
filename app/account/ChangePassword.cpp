#include "account/ChangePassword.h"

#include "account/FormChecks.h"
#include "account/ReplyReader.h"
#include "account/WebRequestManager.h"
#include "core/GameManager.h"
#include "core/MessageBox.h"
#include "core/Texts.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/InputField.h"
#include "protocol/Actions.h"

namespace talvine::account {

namespace texts = core::texts;

void ChangePassword::start() {
    if (loading) loading->setActive(false);
}

void ChangePassword::update() {
    // The spinner turns with the frame rate, clockwise on screen.
    if (loading && loading->activeInHierarchy()) loading->rotation += 3;
}

std::string ChangePassword::ValidateField() const {
    if (!currentPassword || currentPassword->text().empty()) return texts::changePassword::EnterCurrent;
    return checks::newPasswordProblem(password, Confpassword);
}

void ChangePassword::SendAction() {
    if (sending_) return; // one change at a time
    if (const std::string problem = ValidateField(); !problem.empty()) {
        service<core::MessageBox>().showMessage(texts::common::Error, problem);
        return;
    }
    sendData();
}

void ChangePassword::sendData() {
    service<WebRequestManager>().startRequest(
        {{std::string(protocol::field::Tag), std::string(protocol::action::NewPassword)},
         {"mobile", core::GameManager::getInstance()->match().CurrentUser->Mobile},
         {"password", password->text()},
         {"old_password", currentPassword->text()}},
        {*this, [this](bool e, std::string r) { ServerRequest(e, r); }});
    sending_ = true;
    if (loading) loading->setActive(true);
}

void ChangePassword::ServerRequest(bool e, const std::string& response) {
    sending_ = false;
    if (loading) loading->setActive(false);
    // Refused, the fields keep what was typed for another try.
    if (!acceptedOrTold(e, response, service<core::MessageBox>())) return;
    // Every login of the account has ended at the backend; only the token goes here, and the player
    // logs in again on the login panel with the number filled in.
    service<prefs::PrefsStore>().setString("TOKEN", "");
    core::GameManager& gm = *core::GameManager::getInstance();
    gm.accountEntryWriter() = {true, gm.match().CurrentUser->Mobile};
    service<core::MessageBox>().showMessage(texts::common::Success, texts::changePassword::Done);
    engine().loadSceneAsync("Register");
}

void ChangePassword::CloseAction() {
    gameObject().setActive(false);
}

} // namespace talvine::account
