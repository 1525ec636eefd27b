/*
 * Fills and shows the message box, after registering itself as the core::MessageBox service that
 * other layers call.
 */
#include "lobby/MessagePanel.h"

#include "platform/engine/Engine.h"

namespace talvine::lobby {

void MessagePanel::awake() {
    // An instance that fails the claim attaches nothing; the one that wins keeps its registration
    // until it is destroyed.
    if (engine::claimSingleInstance(*this)) holdUntilDestroyed(engine().services().attach<core::MessageBox>(*this));
}

void MessagePanel::showMessage(const std::string& title, const std::string& message) {
    if (Title) Title->text = title;
    if (Detail) Detail->text = message;
    if (Panel) Panel->setActive(true);
}

void MessagePanel::hidePanel() {
    if (Panel) Panel->setActive(false);
}

bool MessagePanel::shown() const {
    return Panel && Panel->activeInHierarchy();
}

} // namespace talvine::lobby
