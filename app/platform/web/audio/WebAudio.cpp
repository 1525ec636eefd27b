/*
 * Plays clips by passing the page a file name and a handle number chosen here. Later stop and
 * playing calls name the sound by that handle.
 */
#include "platform/web/audio/WebAudio.h"

#include <memory>

#include "platform/resources/Resources.h"
#include "platform/web/resources/LaterAssets.h"

extern "C" {
void talvine_sound_play(int handle, const char* file, int loop, float volume);
void talvine_sound_stop(int handle);
int talvine_sound_playing(int handle);
}

namespace talvine::audio {

namespace {
class WebAudioDevice final : public AudioDevice {
public:
    int play(const std::string& clip, bool loop, float volume) override {
        auto file = resources::soundPath(clip);
        // Music comes after the first frame: the page plays it once its file is in.
        if (file.empty() && resources::arriving(resources::assetFile(clip, ".wav")))
            file = resources::assetFile(clip, ".wav");
        // No file now and none on its way: -1 tells the caller nothing was started, and stop and
        // playing both accept it as a sound that isn't there.
        if (file.empty()) return -1;
        const int handle = next_++;
        talvine_sound_play(handle, file.c_str(), loop ? 1 : 0, volume);
        return handle;
    }
    void stop(int handle) override {
        if (handle >= 0) talvine_sound_stop(handle);
    }
    bool playing(int handle) const override { return handle >= 0 && talvine_sound_playing(handle) != 0; }

private:
    // Counts up for each sound started, so a handle is not given out twice.
    int next_ = 1;
};
} // namespace

void useWebAudio() {
    useDevice(std::make_unique<WebAudioDevice>());
}

} // namespace talvine::audio
