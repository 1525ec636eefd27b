#pragma once
// The settings panel: switches for sound, music and vibration (stored at once, music heard at
// once) and log-out, which asks first.
#include "platform/engine/Component.h"
#include "platform/resources/Sprite.h"
#include "platform/ui/Image.h"

namespace talvine::lobby {

class SettingScript : public engine::Component {
public:
    ui::Image* Sound = nullptr;
    ui::Image* Music = nullptr;
    ui::Image* Vibration = nullptr;
    resources::Sprite On;
    resources::Sprite Off;
    engine::GameObject* LogOutQuestion = nullptr; // "Log out?" with Log out and Cancel

    void changeSound();
    void changeMusic();
    void changeVibration();
    void LogOut();        // asks first
    void confirmLogOut(); // the question's Log Out
    void cancelLogOut();
    void closeAction();

    void onEnable() override; // each switch shows its stored setting

private:
    void showSwitch(ui::Image* image, bool on) const;
};

} // namespace talvine::lobby
