#pragma once
// The login panel: mobile number and password ("LOGIN"), or a Google account ("LOGIN_GOOGLE"). A
// successful reply stores the login token and runs the refresh; the lobby loads when it succeeds. It
// leads to the registration panel and to the reset of a forgotten password.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/Component.h"

namespace talvine::ui {
class InputField;
class Text;
} // namespace talvine::ui

namespace talvine::account {
class ForgotPassword;

class LoginScript : public engine::Component {
public:
    ui::InputField* mobile = nullptr;
    ui::InputField* password = nullptr;
    ui::Text* Title = nullptr;               // "Welcome back" once an account of this device has been in the lobby
    engine::GameObject* register_ = nullptr; // the registration panel
    engine::GameObject* loading = nullptr;
    ForgotPassword* forgotPassword = nullptr;

    void login();
    void loginWithGoogle(const std::string& name, const std::string& email, const std::string& idToken);
    void getResponse(bool status, const std::string& response);
    void moveToLobby(const nlohmann::json& data);
    void onUserVerificationDone(std::string message, bool status);
    void showResigter();
    void showForgotPassword(); // with the number typed here
    // Shown again with the number filled in and the password field empty (after a password reset).
    void showWithNumber(const std::string& number);

    void start() override;    // fills in the number after a log-out or a password change
    void onEnable() override; // greets the device as it is known
    void onDisable() override;
};

} // namespace talvine::account
