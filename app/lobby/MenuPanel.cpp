/*
 * Shows one sub-panel of the lobby menu at a time: picking an entry hides all five, reports the
 * entry's usage action, then shows its panel or, for sharing, loads another scene.
 */
#include "lobby/MenuPanel.h"

#include "core/GameManager.h"
#include "platform/engine/Engine.h"

namespace talvine::lobby {

namespace {
void show(engine::GameObject* panel) {
    if (panel) panel->setActive(true);
}
} // namespace

void MenuPanel::closePanel() {
    for (engine::GameObject* p : {TransactionPanel, WithDrawPanel, ChangePasswordPanel, AddCashPanel, SettingPanel})
        if (p) p->setActive(false);
}

void MenuPanel::OpenMenu(int index) {
    closePanel();
    // Same order as the switch below: index 3 reports "ChangePassword" and shows
    // ChangePasswordPanel. A new entry needs the table, the bounds check and the switch changed
    // together.
    static const char* const actions[] = {"Share Page",     "Transaction", "WithDraw",
                                          "ChangePassword", "Add Cash",    "Setting"};
    if (index < 0 || index > 5) return;
    core::GameManager::getInstance()->AddAction(actions[index]);
    switch (index) {
    case 0:
        engine().loadSceneAsync("ShareEarn");
        break;
    case 1:
        show(TransactionPanel);
        break;
    case 2:
        show(WithDrawPanel);
        break;
    case 3:
        show(ChangePasswordPanel);
        break;
    case 4:
        show(AddCashPanel);
        break;
    case 5:
        show(SettingPanel);
        break;
    }
}

} // namespace talvine::lobby
