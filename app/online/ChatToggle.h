#pragma once
// The board screen's control that shows and hides the chat panel; offered in online games only.
#include "platform/engine/Component.h"

namespace talvine::online {

class ChatToggle : public engine::Component {
public:
    engine::GameObject* chatPanel = nullptr;

    void toggle();
    void onEnable() override;
};

} // namespace talvine::online
