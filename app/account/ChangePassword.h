#pragma once
// The password change panel: the current password and the new one twice. The backend checks the
// current one; after a change the player logs in again with the new one, every preference kept.
#include <string>

#include "platform/engine/Component.h"

namespace talvine::ui {
class InputField;
} // namespace talvine::ui

namespace talvine::account {

class ChangePassword : public engine::Component {
public:
    ui::InputField* currentPassword = nullptr;
    ui::InputField* password = nullptr;
    ui::InputField* Confpassword = nullptr;
    engine::GameObject* loading = nullptr;

    void SendAction();
    // Why the fields cannot be sent (shown to the player); empty when they can.
    std::string ValidateField() const;
    void sendData();
    void ServerRequest(bool e, const std::string& response);
    void CloseAction();

    void start() override;
    void update() override;

private:
    bool sending_ = false;
};

} // namespace talvine::account
