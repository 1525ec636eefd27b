// The desktop's audio device: SDL_mixer, clips from the asset folder.
#include "platform/desktop/audio/Mixer.h"

#include <map>

#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/log/Log.h"
#include "platform/resources/Resources.h"

namespace talvine::audio {

namespace {

// Owns the chunks it has loaded, kept by clip name. The channel number is the handle given to
// callers, and -1 means that nothing was started.
class MixerDevice final : public AudioDevice {
public:
    bool open() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) return false;
        Mix_AllocateChannels(16);
        return true;
    }
    ~MixerDevice() override {
        for (auto& [name, chunk] : chunks_)
            if (chunk) Mix_FreeChunk(chunk);
        Mix_CloseAudio();
    }
    int play(const std::string& clip, bool loop, float volume) override {
        Mix_Chunk* chunk = load(clip);
        if (!chunk) return -1;
        // SDL_mixer keeps this volume with the chunk, so it also applies to a showing of the clip
        // already under way on another channel. 0.5 gives 64 of 128.
        Mix_VolumeChunk(chunk, int(volume * MIX_MAX_VOLUME));
        // Channel -1 asks for the first free one; with all 16 busy the result is -1. A loop count
        // of -1 repeats until halted, 0 plays once.
        return Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    }
    void stop(int handle) override {
        // SDL_mixer takes channel -1 as all channels, so the handle of a failed play must not get
        // through.
        if (handle >= 0) Mix_HaltChannel(handle);
    }
    bool playing(int handle) const override { return handle >= 0 && Mix_Playing(handle); }

private:
    Mix_Chunk* load(const std::string& clip) {
        if (auto it = chunks_.find(clip); it != chunks_.end()) return it->second;
        const auto path = resources::soundPath(clip);
        Mix_Chunk* chunk = path.empty() ? nullptr : Mix_LoadWAV(path.c_str());
        if (!chunk) log::warning("Sound '" + clip + "' couldn't be loaded");
        // A failure is stored as null too, so a missing clip is tried and warned about once.
        chunks_[clip] = chunk;
        return chunk;
    }
    std::map<std::string, Mix_Chunk*> chunks_;
};

} // namespace

void useMixer() {
    auto mixer = std::make_unique<MixerDevice>();
    if (mixer->open()) {
        useDevice(std::move(mixer));
        return;
    }
    log::warning(std::string("No audio device, sounds are recorded only: ") + SDL_GetError());
    useRecorder();
}

} // namespace talvine::audio
