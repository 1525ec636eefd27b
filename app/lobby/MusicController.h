#pragma once
// The background music: one instance for the whole run, on an object that also carries the audio
// source with the music clip. It starts or stays silent at once by the stored music switch.
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"

namespace talvine::lobby {

class MusicController : public engine::Component {
public:
    static MusicController* getInstance() { return engine::instanceOf<MusicController>(); }

    void StartMusic(); // plays the source on this object (carries on if it already plays)
    void StopMusic();
    bool playing() const;

    void awake() override;

private:
    audio::AudioSource* source() const;
};

} // namespace talvine::lobby
