/*
 * Plays or stops the audio source found on its own object, beginning with the stored music setting
 * when the single instance awakes.
 */
#include "lobby/MusicController.h"

#include "core/GameManager.h"
#include "platform/engine/Engine.h"

namespace talvine::lobby {

void MusicController::awake() {
    if (!engine::claimSingleInstance(*this)) return;
    core::GameManager* gm = core::GameManager::getInstance();
    if (gm && gm->Music())
        StartMusic();
    else
        StopMusic();
}

audio::AudioSource* MusicController::source() const {
    return gameObject().getComponent<audio::AudioSource>();
}

void MusicController::StartMusic() {
    audio::AudioSource* s = source();
    // A source that already plays is left alone, so a repeated start does not call play again on
    // running music.
    if (s && !s->isPlaying()) s->play();
}

void MusicController::StopMusic() {
    if (audio::AudioSource* s = source()) s->stop();
}

bool MusicController::playing() const {
    audio::AudioSource* s = source();
    return s && s->isPlaying();
}

} // namespace talvine::lobby
