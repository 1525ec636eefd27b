/*
 * Turns values already read from a store into verdicts or derived values, and leaves every write
 * to the caller. The order and withdrawal functions judge whether a status move is allowed, while
 * repeatedOutcome, sameStart and sameFinish tell a harmless repeat from a conflicting request. No
 * state is kept between calls, so a verdict is only as current as the row passed in.
 */
#include "backend/StoreRules.h"

#include <algorithm>
#include <set>

#include "common/Crypto.h"
#include "protocol/Actions.h"
#include "protocol/InternalApi.h"
#include "protocol/Stakes.h"

namespace talvine::backend::rules {

OrderStatus orderStatus(std::int64_t stored) {
    if (stored == static_cast<int>(OrderStatus::Open)) return OrderStatus::Open;
    if (stored == static_cast<int>(OrderStatus::Paid)) return OrderStatus::Paid;
    return OrderStatus::Closed;
}

WithdrawalStatus withdrawalStatus(std::int64_t stored) {
    if (stored == static_cast<int>(WithdrawalStatus::Pending)) return WithdrawalStatus::Pending;
    if (stored == static_cast<int>(WithdrawalStatus::Paid)) return WithdrawalStatus::Paid;
    return WithdrawalStatus::Failed;
}

const char* closedBy(OrderCloser by) {
    return by == OrderCloser::Gateway ? "gateway" : "page";
}

OrderChange completing(OrderStatus from, const std::string& closedByText, bool evenIfCancelled) {
    if (from == OrderStatus::Paid) return OrderChange::AlreadyPaid;
    if (from == OrderStatus::Open) return OrderChange::Done;
    // Only a closed order gets this far. It can still become paid if its stored closer is "page";
    // one closed by "gateway", or with an empty closer, stays closed.
    return evenIfCancelled && closedByText == closedBy(OrderCloser::Page) ? OrderChange::Done
                                                                          : OrderChange::AlreadyClosed;
}

OrderChange cancelling(OrderStatus from) {
    if (from == OrderStatus::Paid) return OrderChange::AlreadyPaid;
    return from == OrderStatus::Open ? OrderChange::Done : OrderChange::AlreadyClosed;
}

WithdrawalChange settling(WithdrawalStatus from) {
    return from == WithdrawalStatus::Pending ? WithdrawalChange::Done : WithdrawalChange::NotPending;
}

std::string newReferralCode() {
    // I, O, 0 and 1 are left out, which leaves exactly 32 characters; the bound passed to
    // randomBelow must change with this string.
    static const char* alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string code = "TV";
    for (int i = 0; i < 6; ++i) code.push_back(alphabet[server::crypto::randomBelow(32)]);
    return code;
}

OtpCheck checkOtp(const OtpRow& row, const std::string& codeHash, std::int64_t now, int maxAttempts) {
    if (row.used) return {OtpRowChange::Drop, OtpVerify::Used};
    if (row.expiresAt <= now) return {OtpRowChange::Drop, OtpVerify::Expired};
    if (row.attempts >= maxAttempts) return {OtpRowChange::Drop, OtpVerify::TooManyAttempts};
    // The try being judged counts too: with maxAttempts 5 and 4 stored attempts, a wrong code
    // drops the row at once yet still answers Wrong. TooManyAttempts appears only for a row
    // already at the limit.
    if (!server::crypto::constantTimeEquals(row.codeHash, codeHash))
        return {row.attempts + 1 >= maxAttempts ? OtpRowChange::Drop : OtpRowChange::CountTry, OtpVerify::Wrong};
    if (row.type == protocol::otp::ResetPassword) return {OtpRowChange::Keep, OtpVerify::Accepted};
    return {OtpRowChange::DropAndAccept, OtpVerify::Accepted};
}

std::pair<std::int64_t, std::int64_t> stakeSplit(std::int64_t depositCoin, std::int64_t stake) {
    // A deposit of 30 and a stake of 50 give {30, 20}; a deposit of 80 gives {50, 0}.
    std::int64_t fromDeposit = std::min(depositCoin, stake);
    return {fromDeposit, stake - fromDeposit};
}

bool sameStart(const GameRow& existing, const std::string& roomId, std::int64_t stake,
               const std::vector<std::int64_t>& players) {
    // Compared as sets, so the order in which the players are listed doesn't matter.
    std::set<std::int64_t> want(players.begin(), players.end()), have;
    for (const auto& p : existing.players) have.insert(p.userId);
    return existing.stake == stake && want == have && existing.roomId == roomId;
}

std::string finishStatus(const std::string& result) {
    return result == protocol::internal::result::Win ? std::string(protocol::internal::WonStatus) : result;
}

bool sameFinish(const GameRow& g, const std::string& status, std::int64_t winnerId) {
    // The winner is compared only for a won game; for other statuses a differing winnerId still
    // counts as the same finish.
    return g.status == status && (status != protocol::internal::WonStatus || g.winnerId == winnerId);
}

bool isPlayer(const GameRow& g, std::int64_t userId) {
    return std::any_of(g.players.begin(), g.players.end(), [&](const GamePlayer& p) { return p.userId == userId; });
}

Settlement settleWin(const GameRow& g, int commissionPercent) {
    const auto players = static_cast<std::int64_t>(g.players.size());
    Settlement s;
    s.winning = protocol::stakes::winnerTakes(g.stake, players, commissionPercent);
    // Taken as the remainder, so winning and commission always add up to the whole pot, however
    // winnerTakes rounds.
    s.commission = g.stake * players - s.winning;
    return s;
}

std::optional<std::string> repeatedOutcome(const RequestKey& key, const std::optional<KeptKey>& kept) {
    // Expiry is tested before the fingerprint, so a key whose life is over can serve a different
    // request without throwing.
    if (key.key.empty() || !kept || kept->createdAt <= key.expiredAt) return std::nullopt;
    if (kept->fingerprint != key.fingerprint) throw RequestKeyReused("the request key was used for another request");
    return kept->outcome;
}

std::string likeContaining(const std::string& text) {
    std::string out = "%";
    for (char c : text) {
        // The backslash is escaped as well, being the escape character itself: 5%_a becomes
        // %5\%\_a%.
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out + "%";
}

} // namespace talvine::backend::rules
