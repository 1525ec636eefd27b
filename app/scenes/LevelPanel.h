#pragma once
// The level choice on the way into a practice game ("LevelPanel", hidden when built): who starts (you, the
// computer or a draw), then Easy, Medium and Hard, the remembered ones marked; picking a level remembers it
// and calls launch.
#include <functional>

#include "platform/engine/GameObject.h"

namespace talvine::scenes {

engine::GameObject& buildLevelPanel(engine::GameObject& parent, std::function<void()> launch);

} // namespace talvine::scenes
