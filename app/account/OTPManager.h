#pragma once
// The one-time-password panel: requests a code ("OTP") for the number and the record it was given,
// counts 30 seconds down before a new code may be asked for, and has the backend check the code
// the user types ("VERIFY_OTP").
#include <string>

#include "platform/engine/Component.h"

namespace talvine::ui {
class Button;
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
    ui::Text* Timer = nullptr;
    int time = 30;

    void onOpenOTPContainer(std::string user, std::string type, std::string description, std::string xtraa,
                            std::string data);
    void CreateOtp();
    void sendOTP(bool e, const std::string& response);
    void UpdateTimer();
    void resend_user_otp();
    void UserAction();
    void getOtpNumber(bool e, const std::string& response);

    void onEnable() override;
    void onDisable() override;

private:
    engine::TimerId countdown_ = 0;
};

} // namespace talvine::account
