#pragma once
// The board's loading cover: one second after the board opens it starts the game, once an opponent
// is there (offline one always is), and gets out of the way.
#include "platform/engine/Component.h"

namespace talvine::board {

class LoadScreen : public engine::Component {
public:
    void start() override;
};

} // namespace talvine::board
