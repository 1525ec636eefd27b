#pragma once
// Sound through SDL_mixer on the desktop.
#include "platform/audio/Audio.h"

namespace talvine::audio {

// Plays through the mixer from now on when it opens; else keeps the recorder (and says why).
void useMixer();

} // namespace talvine::audio
