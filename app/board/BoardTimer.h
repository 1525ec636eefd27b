#pragma once
// The turn-timer slider of online games; the game server sets its position. A value that comes while the
// slider is hidden (a turn's first, while the token before it still falls) is kept and shown with it.
#include <optional>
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

    // The slider is shown as the board is built (then hidden by the board), so it listens from then on.
    void awake() override;
    void onEnable() override;

private:
    std::optional<float> kept_; // the last value that came while hidden
};

} // namespace talvine::board
