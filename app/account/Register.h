#pragma once
// The registration panel: the form and its checks, the number check ("USER_EXIST"), handing the
// registration record to the one-time-password panel, and the login once the code is accepted.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"

namespace talvine::ui {
class InputField;
class Image;
} // namespace talvine::ui

namespace talvine::account {

class Register : public engine::Component {
public:
    ui::InputField* Name = nullptr;
    ui::InputField* mobile = nullptr;
    ui::InputField* password = nullptr;
    ui::InputField* referal = nullptr;
    ui::Image* AatarImage = nullptr;
    engine::GameObject* loading = nullptr;
    std::string AvatarName = "Avatar (6)";
    engine::GameObject* login = nullptr;
    engine::GameObject* AvatarPage = nullptr;

    void register_();
    bool Validation();
    void chooseAvatar();
    void onSelectAvatar(std::string avatar);
    void userExistResponse(bool e, const std::string& response);
    std::string getJSONRecord() const;
    void onVarifyOTP();
    void ServerRequest(bool e, const std::string& response);
    void onUserVerificationDone(std::string message, bool status);
    void showLogin();

    void start() override;
    void onEnable() override;

private:
    void fail(const std::string& message);
};

} // namespace talvine::account
