#include "lobby/MusicController.h"

#include "core/GameManager.h"
#include "platform/engine/Engine.h"

namespace talvine {

void MusicController::awake() {
    if (!engine::claimSingleInstance(instance_, this)) return;
    GameManager* gm = GameManager::getInstance();
    if (gm && gm->Music()) StartMusic();
    else StopMusic();
}

void MusicController::onDestroy() {
    if (instance_ == this) instance_ = nullptr;
}

audio::AudioSource* MusicController::source() const { return gameObject().getComponent<audio::AudioSource>(); }

void MusicController::StartMusic() {
    audio::AudioSource* s = source();
    if (s && !s->isPlaying()) s->play();
}

void MusicController::StopMusic() {
    if (audio::AudioSource* s = source()) s->stop();
}

bool MusicController::playing() const {
    audio::AudioSource* s = source();
    return s && s->isPlaying();
}

} // namespace talvine
