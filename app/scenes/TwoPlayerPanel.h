#pragma once
// The seats' names on the way into a game of two players on one device ("TwoPlayerPanel", hidden when
// built): a field for red and one for yellow, each beside its token; Play seats the two and calls launch.
#include <functional>

#include "platform/engine/GameObject.h"

namespace talvine::scenes {

engine::GameObject& buildTwoPlayerPanel(engine::GameObject& parent, std::function<void()> launch);

} // namespace talvine::scenes
