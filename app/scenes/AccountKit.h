#pragma once
// Loading indicators for the account screens.
#include <string>

#include "platform/engine/GameObject.h"

namespace talvine::kit {

// A turning loading icon (shown).
engine::GameObject& loadingIcon(engine::GameObject& parent, const std::string& name, Vec2 position);
// A dimmed full-screen cover with a turning icon, hidden until a request is under way.
engine::GameObject& loadingCover(engine::GameObject& parent, const std::string& name);

} // namespace talvine::kit
