#include "lobby/MessagePanel.h"

#include "platform/engine/Engine.h"

namespace talvine {

void MessagePanel::awake() { engine::claimSingleInstance(instance_, this); }

void MessagePanel::onDestroy() {
    if (instance_ == this) instance_ = nullptr;
}

void MessagePanel::showMessage(const std::string& title, const std::string& message) {
    if (Title) Title->text = title;
    if (Detail) Detail->text = message;
    if (Panel) Panel->setActive(true);
}

void MessagePanel::hidePanel() {
    if (Panel) Panel->setActive(false);
}

bool MessagePanel::shown() const { return Panel && Panel->activeInHierarchy(); }

} // namespace talvine
