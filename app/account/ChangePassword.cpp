#include "account/ChangePassword.h"

#include "account/ReplyReader.h"
#include "account/WebRequestManager.h"
#include "core/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/InputField.h"
#include "protocol/Actions.h"

namespace talvine::account {

void ChangePassword::start() {
    if (loading) loading->setActive(false);
}

void ChangePassword::update() {
    // The spinner turns with the frame rate, clockwise on screen.
    if (loading && loading->activeInHierarchy()) loading->rotation += 3;
}

bool ChangePassword::ValidateField() const {
    if (!password || !Confpassword) return false;
    return !password->text().empty() && !Confpassword->text().empty() && password->text() == Confpassword->text();
}

void ChangePassword::SendAction() {
    if (ValidateField()) sendData();
}

void ChangePassword::sendData() {
    service<WebRequestManager>().startRequest(
        {{std::string(protocol::field::Tag), std::string(protocol::action::NewPassword)},
         {"mobile", core::GameManager::getInstance()->match().CurrentUser->Mobile},
         {"password", password->text()}},
        {*this, [this](bool e, std::string r) { ServerRequest(e, r); }});
    if (loading) loading->setActive(true);
}

void ChangePassword::ServerRequest(bool e, const std::string& response) {
    if (loading) loading->setActive(false);
    const auto reply = reply::read(e, response);
    if (reply && reply::ok(*reply)) {
        service<prefs::PrefsStore>().deleteAll();
        engine().loadSceneAsync("Register");
    }
}

void ChangePassword::CloseAction() {
    gameObject().setActive(false);
}

} // namespace talvine::account
