#pragma once
// The add-cash panel: both balances with the server's explanations, and a row of deposit buttons.
// A deposit asks the backend for a payment order and opens the order's payment page in the system's
// browser; the balances follow with the next user-record refresh (the lobby asks for one when the
// app comes back to the foreground). The panel also leads on to the withdrawal panel.
#include <string>

#include "platform/engine/Component.h"
#include "platform/ui/Text.h"

namespace talvine::wallet {

class AddCash : public engine::Component {
public:
    ui::Text* myCoin = nullptr;       // "Withdrawable Coin : " and Coin
    ui::Text* Deposit_Coin = nullptr; // "Coin : " and DepositCoin
    ui::Text* CoinDes = nullptr;      // the server's "WITHDRAW_COIN" text
    ui::Text* DepositDes = nullptr;   // the server's "DEPOSIT_COIN" text
    engine::GameObject* RedeemPanel = nullptr;

    // A deposit button passes its own object, whose name is the amount in coins.
    void addCoin(const engine::GameObject& button);
    void withdrawAction(); // shows the withdrawal panel, then hides this one
    void closepanel();
    void onUserVerificationDone(std::string message, bool status);
    void getResponse(bool success, const std::string& reply);

    void onEnable() override;

private:
    void showTexts();
};

} // namespace talvine::wallet
