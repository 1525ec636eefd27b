#pragma once
// The start screen: without a stored login token it shows the registration panel (the login panel
// after a log-out or a password change in this run), with one it refreshes from the backend and loads
// the lobby once that succeeds.
#include <string>

#include "platform/engine/Component.h"

namespace talvine::account {

class StartUp : public engine::Component {
public:
    engine::GameObject* Register = nullptr;
    engine::GameObject* login = nullptr;
    engine::GameObject* loading = nullptr;

    void onUserVerificationDone(std::string message, bool status);

    void start() override;
    void onEnable() override;
};

} // namespace talvine::account
