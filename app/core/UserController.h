#pragma once
// One seat's player record: the logged-in user, the computer or the other player of a match.
#include <string>

#include <nlohmann/json.hpp>

#include "platform/resources/Sprite.h"

namespace talvine::core {

class UserController {
public:
    int ID = -1;         // -1: no user; the computer and the second local player have 0
    int Coin = 0;        // winnings that can be withdrawn
    int DepositCoin = 0; // coins added by payment
    std::string Name;
    std::string Mobile;
    std::string Email;
    std::string RefralCode;
    std::string Avatar;
    bool Bot = false;
    std::string paytmMobileNumber;
    nlohmann::json GameHistory;
    nlohmann::json RedeemHistory;
    nlohmann::json PaymentHistory;
    resources::Sprite TokenHolder;

    // Everything the user can stake, summed wide: two large balances must not wrap around.
    long long allCoins() const { return static_cast<long long>(Coin) + DepositCoin; }
    // Empties the record; the wallet number, the history slots and the token picture stay.
    void LogOut();
};

} // namespace talvine::core
