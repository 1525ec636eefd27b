#include "lobby/LoadingPanel.h"

#include <cmath>

#include "platform/engine/GameObject.h"

namespace talvine::lobby {

void LoadingPanel::fixedUpdate() {
    if (!loadIcon) return;
    // Kept within one turn so a spinner left running for hours keeps its precision.
    loadIcon->rotation = std::fmod(loadIcon->rotation + kDegreesPerStep, 360.0f);
}

} // namespace talvine::lobby
