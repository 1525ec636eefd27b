#pragma once
// What both stores do alike: reading rows into records, the moves of orders and withdrawals, the
// referral code, the checks of a one-time password, the stake and the settlement of a game. The SQL
// around them is each store's own.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backend/Store.h"

namespace talvine::backend::rules {

// The columns readUser reads, from users aliased as u.
inline constexpr const char* kUserColumns =
    "u.id, u.name, COALESCE(u.mobile, ''), u.email, u.image, u.r_code, u.coin, u.deposit_coin";

template <typename Row> UserRecord readUser(const Row& r) {
    UserRecord u;
    u.id = r.integer(0);
    u.name = r.text(1);
    u.mobile = r.text(2);
    u.email = r.text(3);
    u.image = r.text(4);
    u.rCode = r.text(5);
    u.coin = r.integer(6);
    u.depositCoin = r.integer(7);
    return u;
}

// A token's stored last use: too old for the idle limit, and due to be stored again (it moves on with
// use, written at most once a day, so reading stays cheap).
constexpr bool tokenIdle(std::int64_t lastUsedAt, std::int64_t now, std::int64_t idleSeconds) {
    return lastUsedAt <= now - idleSeconds;
}
constexpr bool lastUseDue(std::int64_t lastUsedAt, std::int64_t now, std::int64_t idleSeconds) {
    return lastUsedAt <= now - std::min<std::int64_t>(86400, idleSeconds / 10);
}

// The ledger's totals (LedgerTotals), in SQL both stores speak: one pass over each table. The ledger:
// every entry and the deposits; the withdrawals: paid (1) and pending (0); the games: the commission.
inline constexpr const char* kLedgerSums =
    "SELECT COALESCE(SUM(delta), 0), COALESCE(SUM(CASE WHEN kind = 'deposit' THEN delta ELSE 0 END), 0) FROM ledger";
inline constexpr const char* kWithdrawalSums = "SELECT COALESCE(SUM(CASE WHEN status = 1 THEN amount ELSE 0 END), 0), "
                                               "COALESCE(SUM(CASE WHEN status = 0 THEN amount ELSE 0 END), 0) FROM "
                                               "withdrawals";
inline constexpr const char* kCommissionSum = "SELECT COALESCE(SUM(commission), 0) FROM games";
inline constexpr const char* kBalanceSum = "SELECT COALESCE(SUM(coin + deposit_coin), 0) FROM users";
inline constexpr const char* kMismatchedUsers =
    "SELECT COUNT(*) FROM users u WHERE "
    "u.coin <> (SELECT COALESCE(SUM(delta), 0) FROM ledger l WHERE l.user_id = u.id AND l.account = 'coin') OR "
    "u.deposit_coin <> (SELECT COALESCE(SUM(delta), 0) FROM ledger l WHERE l.user_id = u.id AND l.account = "
    "'deposit')";

inline constexpr const char* kWithdrawalColumns = "id, user_id, amount, mobile, transfer_type, status, created_at";

// The states as stored, and back (a value no version wrote reads as the closed or failed end).
constexpr int stored(OrderStatus s) {
    return static_cast<int>(s);
}
constexpr int stored(WithdrawalStatus s) {
    return static_cast<int>(s);
}
OrderStatus orderStatus(std::int64_t stored);
WithdrawalStatus withdrawalStatus(std::int64_t stored);
// orders.closed_by: "page" or "gateway" once closed, "" otherwise.
const char* closedBy(OrderCloser by);

template <typename Row> Withdrawal readWithdrawal(const Row& r) {
    return {r.integer(0),
            r.integer(1),
            r.integer(2),
            r.text(3),
            static_cast<int>(r.integer(4)),
            withdrawalStatus(r.integer(5)),
            r.integer(6)};
}

// The console's rows (ConsoleStore.h), alike in both stores.
inline constexpr const char* kOperatorColumns = "id, name, password_hash, totp_secret, last_totp_step, created_at";
inline constexpr const char* kReportColumns = "id, reporter_id, reported_id, room_id, reason, chat, created_at, status";

template <typename Row> OperatorRow readOperator(const Row& r) {
    return {r.integer(0), r.text(1), r.text(2), r.text(3), r.integer(4), r.integer(5)};
}

template <typename Row> ReportRow readReport(const Row& r) {
    return {r.integer(0), r.integer(1), r.integer(2), r.text(3), r.text(4), r.text(5), r.integer(6), r.text(7)};
}

// A LIKE pattern (with ESCAPE '\\') that matches the text anywhere, its own % and _ taken as they are.
std::string likeContaining(const std::string& text);

// An order moves Open -> Paid when it is completed and Open -> Closed when it is cancelled; an order
// cancelled on the page moves Closed -> Paid too when the gateway reports the money taken after all
// (evenIfCancelled). Paid is final. Done: the move is allowed (to Paid, or to Closed).
OrderChange completing(OrderStatus from, const std::string& closedByText, bool evenIfCancelled);
OrderChange cancelling(OrderStatus from);
// A withdrawal moves once, Pending -> Paid (paid) or Pending -> Failed; Done: the move is allowed.
WithdrawalChange settling(WithdrawalStatus from);
constexpr WithdrawalStatus settledAs(bool paid) {
    return paid ? WithdrawalStatus::Paid : WithdrawalStatus::Failed;
}

std::string newReferralCode();

// How long a request key is kept.
inline constexpr std::int64_t kRequestKeySeconds = 86400;
// A request key as kept, with its request's outcome.
struct KeptKey {
    std::string fingerprint;
    std::string outcome;
    std::int64_t createdAt = 0;
};
// The outcome a request with this key repeats; nullopt when it is a new request (no key, none kept, or
// the kept one's life is over). Throws RequestKeyReused when the kept key's request asked something else.
std::optional<std::string> repeatedOutcome(const RequestKey& key, const std::optional<KeptKey>& kept);

// What checking a code does to its row, and the answer.
enum class OtpRowChange { Drop, CountTry, DropAndAccept, Keep };
struct OtpCheck {
    OtpRowChange change;
    OtpVerify answer;
};
// A code goes once it is used, expired or out of tries: nothing of it stays longer than needed. A
// password reset's code is kept when accepted: the new password that follows uses it up.
OtpCheck checkOtp(const OtpRow& row, const std::string& codeHash, std::int64_t now, int maxAttempts);

// A stake is paid from the deposit first, the rest from the withdrawable coins: {fromDeposit, fromCoin}.
std::pair<std::int64_t, std::int64_t> stakeSplit(std::int64_t depositCoin, std::int64_t stake);
// Whether a repeated start names the game that was started.
bool sameStart(const GameRow& existing, const std::string& roomId, std::int64_t stake,
               const std::vector<std::int64_t>& players);
// The stored status of a finish result.
std::string finishStatus(const std::string& result);
// Whether a repeated finish says what the game's finish said.
bool sameFinish(const GameRow& g, const std::string& status, std::int64_t winnerId);
bool isPlayer(const GameRow& g, std::int64_t userId);
struct Settlement {
    std::int64_t commission = 0;
    std::int64_t winning = 0;
};
Settlement settleWin(const GameRow& g, int commissionPercent);

} // namespace talvine::backend::rules
