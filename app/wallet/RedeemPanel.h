#pragma once
// The withdrawal panel: part of the withdrawable balance (Coin, the winnings) sent to a mobile
// wallet account. Deposited coins are shown but never count. The amount is checked against the
// balance and the server's minimum before anything is sent; the backend's answer goes to the
// message box, and the user record is refreshed whatever it said.
#include <string>

#include "platform/engine/Component.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

namespace talvine::wallet {

class RedeemPanel : public engine::Component {
public:
    // How long the panel waits for the backend's answer before it lets the player try again.
    static constexpr double kPatienceSeconds = 20;

    int PaymentType = 1; // the transfer type; 1 (Paytm) whenever the panel is shown
    ui::Text* myCoin = nullptr;
    ui::Text* Deposit_balance = nullptr;
    ui::Text* CoinNote = nullptr; // the server's note on how coins convert to rupees
    ui::InputField* Amount = nullptr;
    ui::InputField* Number = nullptr;
    // The line under the fields that says what to fix when nothing was sent.
    ui::Text* Hint = nullptr;
    // Pressed once per request: it waits, with the loading icon, until the backend has answered.
    ui::Button* withdrawButton = nullptr;
    engine::GameObject* loading = nullptr;

    void sendRequest();
    void SelectOption(int index);
    void closeAction();
    bool validatePaytm() const;
    void ServerRequest(bool success, const std::string& reply);

    bool waiting() const { return waiting_; }

    void onEnable() override;

private:
    void hint(const std::string& text);
    void setWaiting(bool waiting);
    void giveUpWaiting();
    bool waiting_ = false;
    engine::TimerId patience_ = 0;
};

} // namespace talvine::wallet
