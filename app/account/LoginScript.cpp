#include "account/LoginScript.h"

#include <nlohmann/json.hpp>

#include "account/ForgotPassword.h"
#include "account/ReplyReader.h"
#include "account/WebRequestManager.h"
#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "core/Greetings.h"
#include "core/MessageBox.h"
#include "core/Texts.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "protocol/Actions.h"

namespace talvine::account {

namespace texts = core::texts;

namespace {
void showLoading(engine::GameObject* loading, bool shown) {
    if (loading) loading->setActive(shown);
}
} // namespace

void LoginScript::start() {
    const std::string& number = core::GameManager::getInstance()->accountEntry().mobile;
    if (mobile && mobile->text().empty()) mobile->setText(number);
}

void LoginScript::onEnable() {
    if (Title)
        Title->text = core::greetings::deviceKnown(service<prefs::PrefsStore>()) ? texts::login::WelcomeBack
                                                                                 : texts::login::Welcome;
    subscribeUntilHidden(core::BoardDelegate::onUserVerificationDone, &LoginScript::onUserVerificationDone);
}

void LoginScript::onDisable() {
    showLoading(loading, false);
}

void LoginScript::login() {
    core::GameManager::getInstance()->AddAction("Login ");
    showLoading(loading, true);
    // No checks here: the backend's message tells the user what is missing.
    service<WebRequestManager>().startRequest(
        {{std::string(protocol::field::Tag), std::string(protocol::action::Login)},
         {"mobile", mobile ? mobile->text() : ""},
         {"password", password ? password->text() : ""}},
        {*this, [this](bool status, std::string response) { getResponse(status, response); }});
}

void LoginScript::loginWithGoogle(const std::string& name, const std::string& email, const std::string& idToken) {
    log::info("Email Section");
    service<WebRequestManager>().startRequest(
        {{std::string(protocol::field::Tag), std::string(protocol::action::LoginGoogle)},
         {"email", email},
         {"name", name},
         {"login_type", "1"},
         {"id_token", idToken}},
        {*this, [this](bool status, std::string response) { getResponse(status, response); }});
    showLoading(loading, true);
    core::GameManager::getInstance()->loginMethodWriter().isGoogleLogin = true;
}

void LoginScript::getResponse(bool status, const std::string& response) {
    const auto reply = reply::read(status, response);
    if (!reply) return;
    try {
        if (reply::ok(*reply)) {
            moveToLobby(reply->at("data").at(0));
            return;
        }
        showLoading(loading, false);
        service<core::MessageBox>().showMessage(texts::common::Error, reply::message(*reply));
    } catch (const std::exception&) {
        // An unreadable reply changes nothing.
    }
}

void LoginScript::moveToLobby(const nlohmann::json& data) {
    // The token must be stored before the refresh starts, because the refresh reads it from the
    // preferences. A record that is not an object stores an empty token.
    service<prefs::PrefsStore>().setString("TOKEN", data.is_object() ? reply::text(data, "token") : "");
    core::GameManager::getInstance()->RefreshGameServer();
}

void LoginScript::onUserVerificationDone(std::string message, bool status) {
    if (status) {
        core::GameManager::getInstance()->AddAction("Login Success ");
        engine().loadSceneAsync("Lobby");
        return;
    }
    showLoading(loading, false);
    service<core::MessageBox>().showMessage(texts::common::Error, message);
}

void LoginScript::showResigter() {
    if (register_) register_->setActive(true);
    gameObject().setActive(false);
}

void LoginScript::showForgotPassword() {
    if (!forgotPassword) return;
    forgotPassword->open(mobile ? mobile->text() : "");
    gameObject().setActive(false);
}

void LoginScript::showWithNumber(const std::string& number) {
    if (mobile) mobile->setText(number);
    if (password) password->setText("");
    gameObject().setActive(true);
}

} // namespace talvine::account
