/*
 * Returns a player record to the no-user state, with ID -1 and zero balances.
 */
#include "core/UserController.h"

namespace talvine::core {

void UserController::LogOut() {
    DepositCoin = 0;
    ID = -1;
    Coin = 0;
    Bot = false;
    Name.clear();
    Mobile.clear();
    Email.clear();
    RefralCode.clear();
    Avatar.clear();
}

} // namespace talvine::core
