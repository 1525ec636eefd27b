#include "account/ForgotPassword.h"

#include "account/FormChecks.h"
#include "account/LoginScript.h"
#include "account/OTPManager.h"
#include "account/ReplyReader.h"
#include "account/WebRequestManager.h"
#include "core/BoardDelegate.h"
#include "core/MessageBox.h"
#include "core/Texts.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/InputField.h"
#include "protocol/Actions.h"

namespace talvine::account {

namespace texts = core::texts;

namespace {
// The code request's description, kept with the backend's record of it.
constexpr const char* kDescription = "Password reset";

std::string textOf(const ui::InputField* field) {
    return field ? field->text() : std::string();
}
void clear(ui::InputField* field) {
    if (field) field->setText("");
}
} // namespace

void ForgotPassword::onEnable() {
    subscribeUntilHidden(core::BoardDelegate::onVarifyOTP, &ForgotPassword::onVarifyOTP);
}

void ForgotPassword::onDisable() {
    if (loading) loading->setActive(false);
}

void ForgotPassword::open(const std::string& number) {
    if (mobile) mobile->setText(number);
    showStep(false);
    gameObject().setActive(true);
}

void ForgotPassword::sendCode() {
    if (const std::string problem = checks::mobileProblem(mobile); !problem.empty()) {
        service<core::MessageBox>().showMessage(texts::common::Error, problem);
        return;
    }
    core::BoardDelegate::sendOTP(textOf(mobile), std::string(protocol::otp::ResetPassword), kDescription, "", "");
}

void ForgotPassword::onVarifyOTP() {
    if (!codePanel || codePanel->otp_type != protocol::otp::ResetPassword) return;
    record_ = codePanel->otpRecordID;
    code_ = codePanel->typedCode();
    showStep(true);
}

void ForgotPassword::setPassword() {
    if (const std::string problem = checks::newPasswordProblem(password, Confpassword); !problem.empty()) {
        service<core::MessageBox>().showMessage(texts::common::Error, problem);
        return;
    }
    if (loading) loading->setActive(true);
    service<WebRequestManager>().startRequest(
        {{std::string(protocol::field::Tag), std::string(protocol::action::ResetPassword)},
         {"record", record_},
         {"otp", code_},
         {"password", textOf(password)}},
        {*this, [this](bool e, std::string r) { ServerRequest(e, r); }});
}

void ForgotPassword::ServerRequest(bool e, const std::string& response) {
    if (loading) loading->setActive(false);
    // A code that no longer holds says so, and "Start again" asks for a new one.
    if (!acceptedOrTold(e, response, service<core::MessageBox>())) return;
    backToLogin();
    service<core::MessageBox>().showMessage(texts::common::Success, texts::forgotPassword::Done);
}

void ForgotPassword::backToLogin() {
    const std::string number = textOf(mobile);
    showStep(false);
    gameObject().setActive(false);
    if (login) login->showWithNumber(number);
}

void ForgotPassword::startAgain() {
    showStep(false);
}

void ForgotPassword::showStep(bool choosingPassword) {
    if (!choosingPassword) {
        record_.clear();
        code_.clear();
    }
    clear(password);
    clear(Confpassword);
    if (numberStep) numberStep->setActive(!choosingPassword);
    if (passwordStep) passwordStep->setActive(choosingPassword);
}

} // namespace talvine::account
