#pragma once
// The start screen: without a stored login token it shows the registration panel, with one it
// refreshes from the backend and loads the lobby once that succeeds.
#include <string>

#include "platform/engine/Component.h"

namespace talvine {
namespace ui {
class Text;
}

class StartUp : public engine::Component {
public:
    engine::GameObject* Register = nullptr;
    engine::GameObject* loading = nullptr;

    void onUserVerificationDone(std::string message, bool status);

    void start() override;
    void onEnable() override;
    void onDisable() override;
};

// The maintenance screen: shows why the service is closed; a later successful refresh moves on.
class MantenancePanel : public engine::Component {
public:
    ui::Text* detail = nullptr;
    void onUserVerificationDone(std::string message, bool status);
    void start() override;
    void onEnable() override;
    void onDisable() override;
};

// The forced-update screen: its button opens the store page.
class NewVersionPopUp : public engine::Component {
public:
    void okay();
};

} // namespace talvine
