/*
 * Builds a loading icon, made of a holder whose LoadingPanel is pointed at the picture inside it,
 * and a full cover with such an icon at its centre. The cover is returned inactive, so callers
 * must activate it.
 */
#include "scenes/AccountKit.h"

#include "lobby/LoadingPanel.h"
#include "scenes/UiKit.h"

namespace talvine::kit {

engine::GameObject& loadingIcon(engine::GameObject& parent, const std::string& name, Vec2 position) {
    engine::GameObject& holder = parent.addChild(name);
    holder.position = position;
    holder.size = {140, 140};
    engine::GameObject& icon = picture(holder, "Icon", "images/loading", {0, 0}, {120, 120});
    holder.addComponent<LoadingPanel>().loadIcon = &icon;
    return holder;
}

engine::GameObject& loadingCover(engine::GameObject& parent, const std::string& name) {
    engine::GameObject& cover = dimmer(parent, name);
    loadingIcon(cover, "Spinner", {0, 0});
    cover.setActive(false);
    return cover;
}

} // namespace talvine::kit
