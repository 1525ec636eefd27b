/*
 * Carries an operator's action to the store and turns the answer into a result and a sentence to
 * show. One table ties withdrawal statuses to their words in both directions, so what is printed
 * can also be typed back in.
 */
#include "backend/OperatorRules.h"

namespace talvine::backend {

namespace {

constexpr std::pair<WithdrawalStatus, const char*> kWithdrawalNames[] = {
    {WithdrawalStatus::Pending, "pending"}, {WithdrawalStatus::Paid, "paid"}, {WithdrawalStatus::Failed, "failed"}};

} // namespace

bool goodOperatorName(const std::string& name) {
    // An empty name needs its own test, because find_first_not_of finds nothing wrong in it.
    return !name.empty() && name.size() <= 64 &&
           name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-") ==
               std::string::npos;
}

const char* withdrawalStateName(WithdrawalStatus s) {
    for (const auto& [status, name] : kWithdrawalNames)
        if (status == s) return name;
    return "failed";
}

std::optional<WithdrawalStatus> withdrawalStatusNamed(const std::string& text) {
    for (const auto& [status, name] : kWithdrawalNames)
        if (text == name) return status;
    return std::nullopt;
}

OperatorOutcome settleWithdrawalAs(Store& store, std::int64_t id, bool paid, std::int64_t now) {
    const std::string name = "withdrawal " + std::to_string(id);
    switch (store.settleWithdrawal(id, paid, now)) {
    case WithdrawalChange::Done:
        return {true, name + " marked " + (paid ? "paid" : "failed")};
    case WithdrawalChange::NotFound:
        return {false, "no " + name};
    case WithdrawalChange::NotPending:
        break;
    }
    // NotPending leaves the switch and ends here: for id 7 the answer is "withdrawal 7 is not
    // pending".
    return {false, name + " is not pending"};
}

OperatorOutcome checkLedger(Store& store) {
    const LedgerTotals t = store.ledgerTotals();
    // Both tests are needed: one user 5 over and another 5 under leave the totals equal, and only
    // the mismatch count shows it.
    return {t.entries == t.balances && t.mismatchedUsers == 0,
            "entries " + std::to_string(t.entries) + ", balances " + std::to_string(t.balances) +
                ", users out of balance " + std::to_string(t.mismatchedUsers)};
}

} // namespace talvine::backend
