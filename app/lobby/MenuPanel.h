#pragma once
// The lobby's menu: six entries opening the share page, the transaction history, the withdrawal,
// the password change, the add-cash panel and the settings. Each entry reports its usage action
// first. Showing the menu closes whatever sub-panel was left open.
#include "platform/engine/Component.h"

namespace talvine::lobby {

class MenuPanel : public engine::Component {
public:
    engine::GameObject* TransactionPanel = nullptr;
    engine::GameObject* WithDrawPanel = nullptr;
    engine::GameObject* ChangePasswordPanel = nullptr;
    engine::GameObject* AddCashPanel = nullptr;
    engine::GameObject* SettingPanel = nullptr;

    // 0 share page, 1 transactions, 2 withdrawal, 3 password change, 4 add cash, 5 settings;
    // any other index only closes the sub-panels.
    void OpenMenu(int index);
    void closePanel(); // hides all five sub-panels

    void onEnable() override { closePanel(); }
};

} // namespace talvine::lobby
