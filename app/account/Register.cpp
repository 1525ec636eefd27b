/*
 * Carries a new player from the form to the lobby, each step started by the outcome of the last:
 * register_ asks about the number, userExistResponse hands the record to the code panel,
 * onVarifyOTP logs in, ServerRequest stores the token and refreshes, and onUserVerificationDone
 * loads the lobby. The fields are read again at each step, so they must keep their text until the
 * login is sent. The events are heard only while the panel is shown.
 */
#include "account/Register.h"

#include <nlohmann/json.hpp>

#include "account/AvatarPanel.h"
#include "account/FormChecks.h"
#include "account/ReplyReader.h"
#include "account/WebRequestManager.h"
#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "core/MessageBox.h"
#include "core/Texts.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "protocol/Actions.h"

namespace talvine::account {

namespace texts = core::texts;

namespace {
std::string textOf(const ui::InputField* field) {
    return field ? field->text() : std::string();
}
} // namespace

void Register::start() {
    // Shows the default avatar, so the picture matches the name that is sent when the player picks
    // none.
    if (AatarImage) AatarImage->setSprite(core::GameManager::getInstance()->getUserImage(AvatarName));
}

void Register::onEnable() {
    subscribeUntilHidden(AvatarPanel::onSelectAvatar, &Register::onSelectAvatar);
    subscribeUntilHidden(core::BoardDelegate::onUserVerificationDone, &Register::onUserVerificationDone);
    subscribeUntilHidden(core::BoardDelegate::onVarifyOTP, &Register::onVarifyOTP);
}

void Register::fail(const std::string& message) {
    if (loading) loading->setActive(false);
    service<core::MessageBox>().showMessage(texts::common::Error, message);
}

bool Register::Validation() {
    // The checks run in the order name, number, password, each only while no problem was found, so
    // the player gets one message at a time.
    std::string problem = textOf(Name).empty() ? texts::formChecks::EnterName : checks::mobileProblem(mobile);
    if (problem.empty() && textOf(password).empty()) problem = texts::formChecks::EnterPassword;
    if (problem.empty()) return true;
    service<core::MessageBox>().showMessage(texts::common::Error, problem);
    return false;
}

void Register::register_() {
    if (!Validation()) return;
    core::GameManager::getInstance()->AddAction("Register ");
    service<WebRequestManager>().startRequest(
        {{std::string(protocol::field::Tag), std::string(protocol::action::UserExist)}, {"mobile", textOf(mobile)}},
        {*this, [this](bool e, std::string r) { userExistResponse(e, r); }});
}

std::string Register::getJSONRecord() const {
    // Members in this order, every value a text.
    nlohmann::ordered_json record;
    record["name"] = textOf(Name);
    record["mobile"] = textOf(mobile);
    record["password"] = textOf(password);
    record["parent_r_code"] = textOf(referal);
    record["image"] = AvatarName;
    record["key"] = settings::Settings::current().apiKey;
    record["gameVersion"] = device::Device::appVersion();
    record["device"] = device::Device::uniqueIdentifier();
    // Written compactly with non-ASCII letters kept as they are; invalid UTF-8 is replaced, where
    // the default handler would throw.
    return record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void Register::userExistResponse(bool e, const std::string& response) {
    const auto reply = reply::read(e, response);
    if (!reply) return;
    try {
        // Here "NOT_OK" is the answer that lets the sign-up go on; another status ends it with the
        // backend's message.
        if (reply->value("status", "") == "NOT_OK") {
            core::GameManager::getInstance()->AddAction("OTP Waiting");
            core::BoardDelegate::sendOTP(textOf(mobile), std::string(protocol::otp::SignUp),
                                         textOf(Name) + " want to sign up", "", getJSONRecord());
            return;
        }
        fail(reply::message(*reply));
    } catch (const std::exception&) {
    }
}

void Register::onVarifyOTP() {
    core::GameManager::getInstance()->AddAction("OTP Verify");
    if (loading) loading->setActive(true);
    service<WebRequestManager>().startRequest(
        {{std::string(protocol::field::Tag), std::string(protocol::action::Login)},
         {"mobile", textOf(mobile)},
         {"password", textOf(password)}},
        {*this, [this](bool e, std::string r) { ServerRequest(e, r); }});
}

void Register::ServerRequest(bool e, const std::string& response) {
    const auto reply = reply::read(e, response);
    if (!reply) return;
    try {
        if (reply::ok(*reply)) {
            core::GameManager::getInstance()->AddAction("Register Success");
            // When data is missing or an empty array, at() throws, so the stored token stays as it
            // was and no refresh starts.
            const nlohmann::json& record = reply->at("data").at(0);
            // Stored before the refresh, because startRequest reads TOKEN from the store for each
            // form it posts.
            service<prefs::PrefsStore>().setString("TOKEN", record.is_object() ? reply::text(record, "token") : "");
            core::GameManager::getInstance()->RefreshGameServer();
            return;
        }
        fail(reply::message(*reply));
    } catch (const std::exception&) {
    }
}

void Register::onUserVerificationDone(std::string message, bool status) {
    if (status) {
        core::GameManager::getInstance()->AddAction("Move To Lobby");
        engine().loadSceneAsync("Lobby");
        return;
    }
    fail(message);
}

void Register::chooseAvatar() {
    if (AvatarPage) AvatarPage->setActive(true);
}

void Register::onSelectAvatar(std::string avatar) {
    log::info(avatar);
    // Kept for getJSONRecord, which sends this name as the record's image.
    AvatarName = avatar;
    if (AatarImage) AatarImage->setSprite(core::GameManager::getInstance()->getUserImage(avatar));
    if (AvatarPage) AvatarPage->setActive(false);
}

void Register::showLogin() {
    if (login) login->setActive(true);
    // Hiding the panel also ends the subscriptions made in onEnable, so it no longer reacts to a
    // verification.
    gameObject().setActive(false);
}

} // namespace talvine::account
