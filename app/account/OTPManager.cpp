/*
 * Runs one code at a time: CreateOtp asks for it, sendOTP keeps the record id from the answer, and
 * sendVerify sends that id back with the typed code. Three flags say which step is pending, and
 * requests_ ties each reply to its request. Opening, resending and closing each raise that number,
 * so a late answer can't disturb a newer state. An accepted code is announced through
 * BoardDelegate.
 */
#include "account/OTPManager.h"

#include <nlohmann/json.hpp>

#include "account/ReplyReader.h"
#include "account/WebRequestManager.h"
#include "core/BoardDelegate.h"
#include "core/MessageBox.h"
#include "core/Texts.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "protocol/Actions.h"

namespace talvine::account {

namespace texts = core::texts;

namespace {

// "+91 98765 43210" for a number of ten digits; anything else as typed.
std::string shownNumber(const std::string& mobile) {
    // Only exactly ten digits are split: 9876543210 becomes "+91 98765 43210", while
    // "+919876543210" has thirteen characters and is returned unchanged.
    if (mobile.size() != 10 || mobile.find_first_not_of("0123456789") != std::string::npos) return mobile;
    return "+91 " + mobile.substr(0, 5) + " " + mobile.substr(5);
}
} // namespace

void OTPManager::onEnable() {
    subscribeUntilHidden(core::BoardDelegate::onOpenOTPContainer, &OTPManager::onOpenOTPContainer);
}

void OTPManager::onDisable() {
    countdown_ = 0; // hiding ended the repeating timer
}

// The five values are kept in members because a resend posts them again later.
void OTPManager::onOpenOTPContainer(std::string user, std::string type, std::string desc, std::string extra,
                                    std::string record) {
    userMobile = std::move(user);
    otp_type = std::move(type);
    description = std::move(desc);
    xtraa = std::move(extra);
    data = std::move(record);
    if (UserPanel) UserPanel->setText("");
    if (info) info->text = texts::otp::sentTo(shownNumber(userMobile));
    CreateOtp();
    if (UserOPTPanel) UserOPTPanel->setActive(true);
}

void OTPManager::CreateOtp() {
    // The old record id goes first, so a verify tapped from now on waits for the new record
    // instead of checking the old one.
    otpRecordID.clear();
    const int request = ++requests_;
    requesting_ = true;
    verifyWanted_ = verifying_ = false;
    showWaiting(false);
    service<WebRequestManager>().startRequest({{std::string(protocol::field::Tag), std::string(protocol::action::Otp)},
                                               {"mobile", userMobile},
                                               {"type", otp_type},
                                               {"description", description},
                                               {"paytm", xtraa},
                                               {"data", data}},
                                              {*this, [this, request](bool e, std::string r) {
                                                   // After a resend numbered 2, the answer to request 1
                                                   // finds requests_ at 2 and is ignored.
                                                   if (request == requests_) sendOTP(e, r);
                                               }});
    // A countdown still running is stopped first, or two timers would both lower time.
    if (countdown_) cancelInvoke(countdown_);
    time = 30;
    if (resendButton) resendButton->interactable = false;
    if (resendImage) resendImage->setSprite(resendWaiting);
    // Called once directly so that 30 shows at once; the timer then shows 29, 28 and so on, and
    // its thirtieth call finds 0 and frees the button.
    UpdateTimer();
    countdown_ = invokeRepeating(1.0, 1.0, [this] { UpdateTimer(); });
}

void OTPManager::UpdateTimer() {
    if (Timer) Timer->text = texts::otp::resendIn(time);
    if (time <= 0) {
        if (countdown_) cancelInvoke(countdown_);
        countdown_ = 0;
        if (Timer) Timer->text = texts::otp::Resend;
        if (resendButton) resendButton->interactable = true;
        if (resendImage) resendImage->setSprite(resendReady);
        return;
    }
    --time;
}

void OTPManager::sendOTP(bool e, const std::string& response) {
    requesting_ = false;
    // The wish is taken and cleared before any return, so one tap leads to one check at most.
    const bool verify = verifyWanted_;
    verifyWanted_ = false;
    // Refused, there is nothing to verify: back to the form, told why.
    const auto reply = acceptedOrTold(e, response, service<core::MessageBox>());
    if (!reply) return close();
    // The id may be text or a number: 4821 is kept as "4821". Without a first entry in data, at()
    // throws and the id stays empty, which counts as no code below.
    try {
        const nlohmann::json& id = reply->at("data").at(0);
        otpRecordID = id.is_string() ? id.get<std::string>() : id.dump();
    } catch (const std::exception&) {
    }
    if (!verify) return;
    if (otpRecordID.empty()) {
        showWaiting(false);
        service<core::MessageBox>().showMessage(texts::common::Error, texts::otp::NoCodeYet);
        return;
    }
    sendVerify();
}

void OTPManager::resend_user_otp() {
    CreateOtp();
}

// With a record id the check goes out at once; with the code request pending the tap is remembered
// for sendOTP; with neither, the player is told. A tap while a check is wanted or running does
// nothing.
void OTPManager::UserAction() {
    if (verifying_ || verifyWanted_) return;
    if (typedCode().empty()) {
        service<core::MessageBox>().showMessage(texts::common::Error, texts::otp::EnterCode);
        return;
    }
    if (!otpRecordID.empty()) return sendVerify();
    if (!requesting_) {
        service<core::MessageBox>().showMessage(texts::common::Error, texts::otp::NoCodeYet);
        return;
    }
    // The code request is not answered yet: the check follows its answer.
    verifyWanted_ = true;
    showWaiting(true);
}

void OTPManager::sendVerify() {
    verifying_ = true;
    showWaiting(true);
    // The number isn't raised here: the check shares that of its code request, so a resend or a
    // close drops its answer too.
    const int request = requests_;
    service<WebRequestManager>().startRequest(
        {{std::string(protocol::field::Tag), std::string(protocol::action::VerifyOtp)},
         {"record", otpRecordID},
         {"otp", typedCode()}},
        {*this, [this, request](bool e, std::string r) {
             if (request == requests_) getOtpNumber(e, r);
         }});
}

void OTPManager::getOtpNumber(bool e, const std::string& response) {
    // Waiting ends before the reply is read, so the button works again even when nothing readable
    // came.
    verifying_ = false;
    showWaiting(false);
    const auto reply = reply::read(e, response);
    if (!reply) return;
    if (!reply::ok(*reply)) {
        // The backend says why (a wrong, expired or used-up code); the panel stays for another try.
        const std::string why = reply::message(*reply);
        service<core::MessageBox>().showMessage(texts::common::Error, why.empty() ? texts::otp::WrongCode : why);
        return;
    }
    core::BoardDelegate::doneOTP();
    if (UserOPTPanel) UserOPTPanel->setActive(false);
}

void OTPManager::changeNumber() {
    close();
}

std::string OTPManager::typedCode() const {
    return UserPanel ? UserPanel->text() : std::string();
}

void OTPManager::showWaiting(bool on) {
    if (waiting) waiting->setActive(on);
    if (verifyButton) verifyButton->interactable = !on;
}

void OTPManager::close() {
    ++requests_; // what is still on its way belongs to a request no one waits for
    otpRecordID.clear();
    requesting_ = verifyWanted_ = verifying_ = false;
    showWaiting(false);
    if (countdown_) cancelInvoke(countdown_);
    countdown_ = 0;
    if (UserOPTPanel) UserOPTPanel->setActive(false);
}

} // namespace talvine::account
