#pragma once
// The turn-timer slider of online games; the game server sets its position.
#include <string>

#include "platform/engine/Component.h"
#include "protocol/messages/ServerMessage.h"

namespace talvine::board {

class BoardTimer : public engine::Component {
public:
    float Maxtime = 30;
    float minTime = 0;

    // "TIME_VALUE" moves the slider (within its range); every other message is ignored.
    void onServerMessage(std::string sender, const protocol::messages::ServerMessage& message);

    void onEnable() override;
};

} // namespace talvine::board
