#pragma once
// The background music: one instance for the whole run, on an object that also carries the audio
// source with the music clip. It starts or stays silent at once by the stored music switch.
#include "platform/audio/Audio.h"
#include "platform/engine/Component.h"

namespace talvine {

class MusicController : public engine::Component {
public:
    static MusicController* getInstance() { return instance_; }

    void StartMusic(); // plays the source on this object (carries on if it already plays)
    void StopMusic();
    bool playing() const;

    void awake() override;
    void onDestroy() override;

private:
    audio::AudioSource* source() const;
    static inline MusicController* instance_ = nullptr;
};

} // namespace talvine
