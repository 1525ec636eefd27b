// The password change panel.
#include "scenes/Scenes.h"
#include "scenes/UiKit.h"

namespace talvine::scenes {

engine::GameObject& buildChangePasswordPanel(engine::GameObject& parent) {
    engine::GameObject& cover = kit::dimmer(parent, "ChangePasswordPanel");
    kit::panel(cover, "Card", {0, 0}, {620, 560});
    cover.setActive(false);
    return cover;
}

} // namespace talvine::scenes
