#pragma once
// Sound through the browser's Web Audio (page/talvine-page.js): clips decoded from the page's asset
// files, started once the first touch has let the page play sound (browsers require one); music asked
// for before it waits for that touch, a short sound is not heard.
#include "platform/audio/Audio.h"

namespace talvine::audio {

void useWebAudio();

} // namespace talvine::audio
