/*
 * Sends a password or Google login to the backend and handles both replies in getResponse. An
 * accepted reply stores the token and asks GameManager to refresh; the lobby is loaded only when
 * the user-verification event reports success. A refused login or a failed verification hides the
 * loading sign and shows the message. The event is heard only between onEnable and onDisable.
 */
#include "backend/LoginScript.h"

#include <nlohmann/json.hpp>

#include "backend/ReplyReader.h"
#include "backend/WebRequestManager.h"
#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "lobby/MessagePanel.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/InputField.h"

namespace talvine {

namespace {
void showLoading(engine::GameObject* loading, bool shown) {
    if (loading) loading->setActive(shown);
}
} // namespace

void LoginScript::onEnable() {
    // Paired with the unsubscribe in onDisable, which has to name the same object and method.
    BoardDelegate::onUserVerificationDone.subscribe(
        BoardDelegate::UserVerificationDone::of(this, &LoginScript::onUserVerificationDone));
}

void LoginScript::onDisable() {
    showLoading(loading, false);
    BoardDelegate::onUserVerificationDone.unsubscribe(
        BoardDelegate::UserVerificationDone::of(this, &LoginScript::onUserVerificationDone));
}

void LoginScript::login() {
    GameManager::getInstance()->AddAction("Login ");
    // An accepted reply leaves this up, since the verification is still to come.
    showLoading(loading, true);
    // No checks here: the backend's message tells the user what is missing.
    WebRequestManager::getInstance()->startRequest(
        {{"TAG", "LOGIN"}, {"mobile", mobile ? mobile->text() : ""}, {"password", password ? password->text() : ""}},
        [this](bool status, std::string response) { getResponse(status, response); });
}

void LoginScript::loginWithGoogle(const std::string& name, const std::string& email, const std::string& idToken) {
    log::info("Email Section");
    WebRequestManager::getInstance()->startRequest(
        {{"TAG", "LOGIN_GOOGLE"}, {"email", email}, {"name", name}, {"login_type", "1"}, {"id_token", idToken}},
        [this](bool status, std::string response) { getResponse(status, response); });
    showLoading(loading, true);
    GameManager::getInstance()->isGoogleLogin = true;
}

void LoginScript::getResponse(bool status, const std::string& response) {
    const auto reply = reply::read(status, response);
    if (!reply) return;
    try {
        if (reply::ok(*reply)) {
            // An empty or missing data array makes at() throw, so the stored token is left as it
            // was.
            moveToLobby(reply->at("data").at(0));
            return;
        }
        showLoading(loading, false);
        MessagePanel::getInstance()->showMessage("Error", reply::text(*reply, "message"));
    } catch (const std::exception&) {
        // An unreadable reply changes nothing.
    }
}

void LoginScript::moveToLobby(const nlohmann::json& data) {
    // Data that is not an object, or has no token, puts an empty string over the previous token.
    PrefsStore::get().setString("TOKEN", data.is_object() ? reply::text(data, "token") : "");
    GameManager::getInstance()->RefreshGameServer();
}

void LoginScript::onUserVerificationDone(std::string message, bool status) {
    if (status) {
        GameManager::getInstance()->AddAction("Login Success ");
        engine().loadSceneAsync("Lobby");
        return;
    }
    showLoading(loading, false);
    MessagePanel::getInstance()->showMessage("Error", message);
}

void LoginScript::showResigter() {
    if (register_) register_->setActive(true);
    gameObject().setActive(false);
}

} // namespace talvine
