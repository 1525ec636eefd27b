#include "online/QuickChat.h"

#include "online/ChatController.h"
#include "platform/engine/GameObject.h"

namespace talvine::online {

namespace {
void show(engine::GameObject* o, bool shown) {
    if (o && o->activeSelf() != shown) o->setActive(shown);
}
} // namespace

bool QuickChat::open() const {
    return Palette && Palette->activeSelf();
}

void QuickChat::onEnable() {
    showPalette(false);
}

void QuickChat::toggle() {
    showPalette(!open());
}

void QuickChat::showPalette(bool shown) {
    show(Palette, shown);
    for (engine::GameObject* o : Lines) show(o, !shown);
    if (shown) show(Note, false);
}

void QuickChat::send(const std::string& line) {
    // Closed either way: the line is seen coming back, or the panel's note says why it did not go.
    showPalette(false);
    if (chat) chat->sendLine(line);
}

} // namespace talvine::online
