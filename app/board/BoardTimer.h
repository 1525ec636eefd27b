#pragma once
// The turn-timer slider of online games; the game server sets its position.
#include <string>

#include "platform/engine/Component.h"

namespace talvine::board {

class BoardTimer : public engine::Component {
public:
    float Maxtime = 30;
    float minTime = 0;

    void onServerMessage(std::string sender, std::string msg);

    void onEnable() override;
};

} // namespace talvine::board
