// The shared panels every scene carries: the message box and the music player.
#include "scenes/Scenes.h"

namespace talvine::scenes {

void addSharedPanels(engine::Scene&) {}

} // namespace talvine::scenes
