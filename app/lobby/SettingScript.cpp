/*
 * Each switch works the same way: flip the setting in the GameManager, then read it back to choose
 * the sprite, so the picture follows the stored value. The panel keeps no copy of the settings.
 */
#include "lobby/SettingScript.h"

#include "core/GameManager.h"
#include "lobby/MusicController.h"
#include "platform/engine/GameObject.h"

namespace talvine::lobby {

void SettingScript::showSwitch(ui::Image* image, bool on) const {
    if (image) image->setSprite(on ? On : Off);
}

void SettingScript::onEnable() {
    // A question left open when the panel was last hidden does not greet the user on the next
    // opening.
    if (LogOutQuestion) LogOutQuestion->setActive(false);
    const core::GameManager& gm = *core::GameManager::getInstance();
    showSwitch(Sound, gm.Sound());
    showSwitch(Music, gm.Music());
    showSwitch(Vibration, gm.Vibration());
}

void SettingScript::changeSound() {
    core::GameManager& gm = *core::GameManager::getInstance();
    gm.Sound(!gm.Sound());
    showSwitch(Sound, gm.Sound());
}

void SettingScript::changeMusic() {
    core::GameManager& gm = *core::GameManager::getInstance();
    gm.Music(!gm.Music());
    showSwitch(Music, gm.Music());
    // Looked up after the setting is stored, so the choice is kept even when there is no music
    // object to start or stop.
    MusicController* music = MusicController::getInstance();
    if (!music) return;
    if (gm.Music())
        music->StartMusic();
    else
        music->StopMusic();
}

void SettingScript::changeVibration() {
    core::GameManager& gm = *core::GameManager::getInstance();
    gm.Vibration(!gm.Vibration());
    showSwitch(Vibration, gm.Vibration());
}

void SettingScript::LogOut() {
    // A panel without a question object logs out at once.
    if (!LogOutQuestion) return confirmLogOut();
    LogOutQuestion->setActive(true);
}

void SettingScript::confirmLogOut() {
    if (LogOutQuestion) LogOutQuestion->setActive(false);
    core::GameManager::getInstance()->logOut();
    gameObject().setActive(false);
}

void SettingScript::cancelLogOut() {
    if (LogOutQuestion) LogOutQuestion->setActive(false);
}

void SettingScript::closeAction() {
    gameObject().setActive(false);
}

} // namespace talvine::lobby
