#pragma once
// A forgotten password, reset from the login panel in two steps: the number, which gets a code by
// text message (the one-time-password panel asks for it: "OTP" of the type "RESET_PASSWORD"), then,
// once the code is accepted, a new password twice ("RESET_PASSWORD" with the code). Every earlier
// login of the account ends there; the player is back on the login panel with the number filled in.
#include <string>

#include "platform/engine/Component.h"

namespace talvine::ui {
class InputField;
} // namespace talvine::ui

namespace talvine::account {
class LoginScript;
class OTPManager;

class ForgotPassword : public engine::Component {
public:
    engine::GameObject* numberStep = nullptr;
    ui::InputField* mobile = nullptr;
    engine::GameObject* passwordStep = nullptr;
    ui::InputField* password = nullptr;
    ui::InputField* Confpassword = nullptr;
    engine::GameObject* loading = nullptr;
    OTPManager* codePanel = nullptr;
    LoginScript* login = nullptr;

    void open(const std::string& number); // the number step, with the number filled in
    void sendCode();                      // the number step's button
    void onVarifyOTP();                   // hub handler: the code was accepted
    void setPassword();                   // the password step's button
    void ServerRequest(bool e, const std::string& response);
    void backToLogin();
    void startAgain(); // from the password step back to the number

    void onEnable() override;
    void onDisable() override;

private:
    void showStep(bool choosingPassword);
    std::string record_; // the accepted code's record and the code itself, for the new password
    std::string code_;
};

} // namespace talvine::account
