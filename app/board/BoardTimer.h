#pragma once
// The turn-timer slider of online games; the game server sets its position.
#include <string>

#include "platform/engine/Component.h"

namespace talvine {

class BoardTimer : public engine::Component {
public:
    float Maxtime = 30;
    float minTime = 0;

    void onServerMessage(std::string sender, std::string msg);

    void onEnable() override;
    void onDisable() override;
};

} // namespace talvine
