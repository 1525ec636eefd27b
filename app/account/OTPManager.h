#pragma once
// The one-time-password panel: requests a code ("OTP") for the number and the record it was given,
// says which number it went to, counts 30 seconds down on the resend button before a new code may be
// asked for, and has the backend check the code the user types ("VERIFY_OTP"). A verify tapped before
// the code request is answered waits for it, with a spinner. The way back closes the panel to mend
// the number; a reply that comes after it, or after a newer request, is dropped.
#include <string>

#include "platform/engine/Component.h"
#include "platform/resources/Sprite.h"

namespace talvine::ui {
class Button;
class Image;
class InputField;
class Text;
} // namespace talvine::ui

namespace talvine::account {

class OTPManager : public engine::Component {
public:
    engine::GameObject* UserOPTPanel = nullptr;
    ui::InputField* UserPanel = nullptr;
    std::string userMobile;
    std::string otp_type;
    std::string description;
    std::string xtraa;
    std::string data;
    std::string otpRecordID;
    ui::Button* resendButton = nullptr;
    ui::Text* Timer = nullptr; // the countdown, written on the resend button
    int time = 30;
    ui::Text* info = nullptr;              // which number the code went to
    ui::Button* verifyButton = nullptr;    // not tappable while a check is under way
    engine::GameObject* waiting = nullptr; // the spinner while verify waits for a reply
    ui::Image* resendImage = nullptr;      // the resend button's picture: resendReady, or resendWaiting
    resources::Sprite resendReady;
    resources::Sprite resendWaiting;

    void onOpenOTPContainer(std::string user, std::string type, std::string description, std::string xtraa,
                            std::string data);
    void CreateOtp();
    void sendOTP(bool e, const std::string& response);
    void UpdateTimer();
    void resend_user_otp();
    void UserAction();
    void getOtpNumber(bool e, const std::string& response);
    void changeNumber(); // the way back: closes the panel, the form beneath keeps what was typed

    // The code as typed (read once the backend has accepted it).
    std::string typedCode() const;

    void onEnable() override;
    void onDisable() override;

private:
    void sendVerify();
    void showWaiting(bool on);
    void close();
    engine::TimerId countdown_ = 0;
    int requests_ = 0;          // the latest code request and its check; older replies are dropped
    bool requesting_ = false;   // the code request is not answered yet
    bool verifyWanted_ = false; // verify was tapped before that answer
    bool verifying_ = false;
};

} // namespace talvine::account
