#pragma once
// The password change panel: the new password twice; after a change the user logs in again.
#include <string>

#include "platform/engine/Component.h"

namespace talvine::ui {
class InputField;
} // namespace talvine::ui

namespace talvine::account {

class ChangePassword : public engine::Component {
public:
    ui::InputField* password = nullptr;
    ui::InputField* Confpassword = nullptr;
    engine::GameObject* loading = nullptr;

    void SendAction();
    bool ValidateField() const;
    void sendData();
    void ServerRequest(bool e, const std::string& response);
    void CloseAction();

    void start() override;
    void update() override;
};

} // namespace talvine::account
