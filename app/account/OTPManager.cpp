#include "account/OTPManager.h"

#include <nlohmann/json.hpp>

#include "account/ReplyReader.h"
#include "account/WebRequestManager.h"
#include "core/BoardDelegate.h"
#include "core/MessageBox.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "protocol/Actions.h"

namespace talvine::account {

void OTPManager::onEnable() {
    subscribeUntilHidden(core::BoardDelegate::onOpenOTPContainer, &OTPManager::onOpenOTPContainer);
}

void OTPManager::onDisable() {
    countdown_ = 0; // hiding ended the repeating timer
}

void OTPManager::onOpenOTPContainer(std::string user, std::string type, std::string desc, std::string extra,
                                    std::string record) {
    userMobile = std::move(user);
    otp_type = std::move(type);
    description = std::move(desc);
    xtraa = std::move(extra);
    data = std::move(record);
    CreateOtp();
    if (UserOPTPanel) UserOPTPanel->setActive(true);
}

void OTPManager::CreateOtp() {
    otpRecordID.clear();
    service<WebRequestManager>().startRequest({{std::string(protocol::field::Tag), std::string(protocol::action::Otp)},
                                               {"mobile", userMobile},
                                               {"type", otp_type},
                                               {"description", description},
                                               {"paytm", xtraa},
                                               {"data", data}},
                                              {*this, [this](bool e, std::string r) { sendOTP(e, r); }});
    if (countdown_) cancelInvoke(countdown_);
    time = 30;
    if (resendButton) resendButton->interactable = false;
    UpdateTimer();
    countdown_ = invokeRepeating(1.0, 1.0, [this] { UpdateTimer(); });
}

void OTPManager::UpdateTimer() {
    if (Timer) Timer->text = "Request new OTP in " + std::to_string(time) + " Sec.";
    if (time <= 0) {
        if (countdown_) cancelInvoke(countdown_);
        countdown_ = 0;
        if (Timer) Timer->text = "";
        if (resendButton) resendButton->interactable = true;
        return;
    }
    --time;
}

void OTPManager::sendOTP(bool e, const std::string& response) {
    const auto reply = reply::read(e, response);
    if (!reply || !reply::ok(*reply)) return;
    try {
        const nlohmann::json& id = reply->at("data").at(0);
        otpRecordID = id.is_string() ? id.get<std::string>() : id.dump();
    } catch (const std::exception&) {
    }
}

void OTPManager::resend_user_otp() {
    CreateOtp();
}

void OTPManager::UserAction() {
    if (otpRecordID.empty()) return;
    service<WebRequestManager>().startRequest(
        {{std::string(protocol::field::Tag), std::string(protocol::action::VerifyOtp)},
         {"record", otpRecordID},
         {"otp", UserPanel ? UserPanel->text() : ""}},
        {*this, [this](bool e, std::string r) { getOtpNumber(e, r); }});
}

void OTPManager::getOtpNumber(bool e, const std::string& response) {
    const auto reply = reply::read(e, response);
    if (!reply) return;
    if (!reply::ok(*reply)) {
        service<core::MessageBox>().showMessage("Error", "Invalid OTP! Please try again.");
        return;
    }
    core::BoardDelegate::doneOTP();
    if (UserOPTPanel) UserOPTPanel->setActive(false);
}

} // namespace talvine::account
