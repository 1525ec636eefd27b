#pragma once
// What an operator's action does, the same from the command line (OperatorCommands.h) and from the
// console (Console.h): each answers with whether it changed anything and the sentence to show.
#include <cstdint>
#include <optional>
#include <string>

#include "backend/Store.h"

namespace talvine::backend {

// The data folder's file of the key that seals operators' one-time-code secrets (each replica on one
// database needs the same one).
inline constexpr const char* kConsoleKeyFile = "console.key";

// 1 to 64 of a-z A-Z 0-9 . _ -
bool goodOperatorName(const std::string& name);

struct OperatorOutcome {
    bool done = false;
    std::string message;
};

// The operator's names of the withdrawal states ("pending", "paid", "failed").
const char* withdrawalStateName(WithdrawalStatus s);
std::optional<WithdrawalStatus> withdrawalStatusNamed(const std::string& text);

// Marks a pending withdrawal paid (the money was sent) or failed (its coins go back).
OperatorOutcome settleWithdrawalAs(Store& store, std::int64_t id, bool paid, std::int64_t now);

// Whether the ledger's entries add up to the balances, with the figures.
OperatorOutcome checkLedger(Store& store);

} // namespace talvine::backend
