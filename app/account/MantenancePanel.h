#pragma once
#include <string>

#include "platform/engine/Component.h"

namespace talvine::ui {
class Text;
} // namespace talvine::ui

namespace talvine::account {

// The maintenance screen: shows why the service is closed; a later successful refresh moves on.
class MantenancePanel : public engine::Component {
public:
    ui::Text* detail = nullptr;
    void onUserVerificationDone(std::string message, bool status);
    void start() override;
    void onEnable() override;
};

} // namespace talvine::account
