/*
 * Plays clips through one current device, either the SDL mixer or a recorder that just remembers
 * them. AudioSource goes through device(), which creates a recorder if none was chosen, so callers
 * need no null check. A device's play() returns a handle that stop() and playing() take back, with
 * -1 meaning nothing was started.
 */
#include "platform/audio/Audio.h"

#include <map>
#include <mutex>

#include <SDL.h>
#include <SDL_mixer.h>
#include <nlohmann/json.hpp>

#include "platform/log/Log.h"
#include "platform/resources/Resources.h"

namespace talvine::audio {

namespace {

// Stands in for real sound. Its mutex guards the history and the handles, and clear() empties the
// history but leaves looping clips playing.
class RecorderDevice final : public AudioDevice {
public:
    int play(const std::string& clip, bool loop, float) override {
        std::lock_guard lock(mutex_);
        played_.push_back({clip, loop});
        active_[next_] = loop; // a looping clip plays until stopped; a one-shot counts as finished
        return next_++;
    }
    void stop(int handle) override {
        std::lock_guard lock(mutex_);
        active_.erase(handle);
    }
    bool playing(int handle) const override {
        std::lock_guard lock(mutex_);
        auto it = active_.find(handle);
        return it != active_.end() && it->second;
    }
    std::vector<Played> history() const {
        std::lock_guard lock(mutex_);
        return played_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        played_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Played> played_;
    std::map<int, bool> active_;
    int next_ = 1;
};

class MixerDevice final : public AudioDevice {
public:
    bool open() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) return false;
        Mix_AllocateChannels(16);
        return true;
    }
    ~MixerDevice() override {
        // Chunks are freed while the mixer is still open; the map also holds null entries for
        // clips that failed to load.
        for (auto& [name, chunk] : chunks_)
            if (chunk) Mix_FreeChunk(chunk);
        Mix_CloseAudio();
    }
    int play(const std::string& clip, bool loop, float volume) override {
        Mix_Chunk* chunk = load(clip);
        if (!chunk) return -1;
        // The volume belongs to the cached chunk, so it also applies to other channels playing the
        // same clip. A volume of 0.5 becomes 64 of MIX_MAX_VOLUME's 128.
        Mix_VolumeChunk(chunk, int(volume * MIX_MAX_VOLUME));
        // The first -1 asks for a free channel, and the channel number serves as the handle. If
        // all 16 are busy the result is -1. The loop count is -1 for endless and 0 for a single
        // play.
        return Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    }
    void stop(int handle) override {
        if (handle >= 0) Mix_HaltChannel(handle);
    }
    bool playing(int handle) const override { return handle >= 0 && Mix_Playing(handle); }

private:
    Mix_Chunk* load(const std::string& clip) {
        if (auto it = chunks_.find(clip); it != chunks_.end()) return it->second;
        const auto path = resources::soundPath(clip);
        Mix_Chunk* chunk = path.empty() ? nullptr : Mix_LoadWAV(path.c_str());
        if (!chunk) log::warning("Sound '" + clip + "' couldn't be loaded");
        // Failures are cached as null too, so a missing clip is looked up and warned about once
        // per device.
        chunks_[clip] = chunk;
        return chunk;
    }
    std::map<std::string, Mix_Chunk*> chunks_;
};

std::unique_ptr<AudioDevice>& current() {
    static std::unique_ptr<AudioDevice> d;
    return d;
}
RecorderDevice* recorder() {
    // Null when the mixer is current or no device exists yet, which callers use to tell the two
    // kinds apart.
    return dynamic_cast<RecorderDevice*>(current().get());
}

} // namespace

void useMixer() {
    auto mixer = std::make_unique<MixerDevice>();
    if (mixer->open()) {
        current() = std::move(mixer);
        return;
    }
    log::warning(std::string("No audio device, sounds are recorded only: ") + SDL_GetError());
    useRecorder();
}

void useRecorder() {
    current() = std::make_unique<RecorderDevice>();
}

AudioDevice& device() {
    if (!current()) useRecorder();
    return *current();
}

std::vector<Played> playedClips() {
    device();
    if (auto* r = recorder()) return r->history();
    return {};
}

void clearPlayed() {
    if (auto* r = recorder()) r->clear();
}

void AudioSource::play() {
    // Ends this source's earlier sound first, because handle_ can follow just one; playing again
    // restarts the clip.
    stop();
    handle_ = device().play(clip, loop, volume);
}

void AudioSource::stop() {
    if (handle_ >= 0) device().stop(handle_);
    // Forgetting the handle makes a repeated stop() harmless, for example a manual stop followed
    // by onDisable().
    handle_ = -1;
}

bool AudioSource::isPlaying() const {
    return handle_ >= 0 && device().playing(handle_);
}

void AudioSource::onEnable() {
    if (playOnEnable) play();
}

void AudioSource::describe(nlohmann::json& out) const {
    out["clip"] = clip;
    out["playing"] = isPlaying();
}

} // namespace talvine::audio
