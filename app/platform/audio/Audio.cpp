/*
 * Holds the one audio device of the run and the component that plays a clip through it. An
 * AudioSource keeps the handle of its latest play and uses it to stop or query the sound. Handles
 * mean something only to the device that gave them, so the device is chosen before anything plays.
 */
#include "platform/audio/Audio.h"

#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

namespace talvine::audio {

namespace {

class RecorderDevice final : public AudioDevice {
public:
    int play(const std::string& clip, bool loop, float) override {
        std::lock_guard lock(mutex_);
        played_.push_back({clip, loop});
        active_[next_] = loop; // a looping clip plays until stopped; a one-shot counts as finished
        // Handles count up from 1 and are not reused, so they never meet the -1 that marks no
        // sound.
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
        // Only the history goes; looping clips still count as playing and can be stopped.
        played_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Played> played_;
    std::map<int, bool> active_;
    int next_ = 1;
};

std::unique_ptr<AudioDevice>& current() {
    static std::unique_ptr<AudioDevice> d;
    return d;
}
// Null when another kind of device is in use.
RecorderDevice* recorder() {
    return dynamic_cast<RecorderDevice*>(current().get());
}

} // namespace

void useDevice(std::unique_ptr<AudioDevice> device) {
    current() = std::move(device);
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
    // Stopping first keeps a source to one sound at a time, so no loop is left running without its
    // handle.
    stop();
    handle_ = device().play(clip, loop, volume);
}

void AudioSource::stop() {
    if (handle_ >= 0) device().stop(handle_);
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
