#pragma once
// Sound effects and music, played through the run's audio device: the platform's (the desktop's is
// SDL_mixer, platform/desktop/audio/Mixer.h), or for headless runs, machines without an audio device
// and tests a recorder that remembers what was played.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"

namespace talvine::audio {

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // Plays a clip by name ("sounds/land"); returns a handle for stop(), or -1 when it can't.
    virtual int play(const std::string& clip, bool loop, float volume) = 0;
    virtual void stop(int handle) = 0;
    virtual bool playing(int handle) const = 0;
};

// What a recorder device heard: "play sounds/land", "loop music/theme", "stop music/theme".
struct Played {
    std::string clip;
    bool loop;
};

// Chooses the device; once at start. Without a choice, the recorder.
void useDevice(std::unique_ptr<AudioDevice> device);
void useRecorder();
AudioDevice& device();
// The recorder's history (empty on the mixer).
std::vector<Played> playedClips();
void clearPlayed();

// A component that plays one clip.
class AudioSource : public engine::Component {
public:
    AudioSource() = default;
    explicit AudioSource(std::string c, bool l = false) : clip(std::move(c)), loop(l) {}

    std::string clip;
    bool loop = false;
    float volume = 1;
    bool playOnEnable = false;

    void play();
    void stop();
    bool isPlaying() const;

    void onEnable() override;
    void onDisable() override { stop(); }
    void describe(nlohmann::json& out) const override;

private:
    int handle_ = -1;
};

} // namespace talvine::audio
