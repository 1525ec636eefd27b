#pragma once
// Storage behind one interface: each operation is one transaction. SqliteStore (one process on a file)
// and PostgresStore (any number of replicas on one server) implement it. Whatever must hold across
// requests lives here, so that any replica can answer any request.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "backend/ConsoleStore.h"
#include "protocol/InternalApi.h"

namespace talvine::server::metrics {
class Histogram;
}

namespace talvine::backend {

struct UserRecord {
    std::int64_t id = 0;
    std::string name;
    std::string mobile;
    std::string email;
    std::string image;
    std::string rCode;
    std::int64_t coin = 0;        // withdrawable winnings
    std::int64_t depositCoin = 0; // deposited, playable, not withdrawable
};

struct NewUser {
    std::string name;
    std::string mobile; // empty for a Google account
    std::string email;
    std::string googleSub;
    std::string passwordHash; // empty for a Google account
    std::string image;
    std::string parentRCode; // may be empty or unknown (then no inviter is linked)
    std::string device;
    std::string gameVersion;
};

struct OtpRow {
    std::string id;
    std::string mobile;
    std::string type;
    std::string data;
    std::string codeHash;
    int attempts = 0;
    bool used = false;
    std::int64_t expiresAt = 0;
};

struct NewOtp {
    std::string id;
    std::string mobile;
    std::string type;
    std::string codeHash;
    std::string description;
    std::string paytm;
    std::string data;
    std::int64_t expiresAt = 0;
};

enum class OtpVerify { Accepted, Wrong, Unknown, Expired, Used, TooManyAttempts, RecordInvalid, AlreadyRegistered };

// Codes sent within the last hour at most: per number, per device, per client address and in total (the
// "otp" settings, ServiceSettings.h).
struct OtpLimits {
    int perNumber = 0;
    int perDevice = 0;
    int perAddress = 0;
    int total = 0;
    bool operator==(const OtpLimits&) const = default;
};
enum class OtpQuota { Open, NumberFull, DeviceFull, AddressFull, TotalFull };
// Who asked for a code (empty when not known; then that limit does not apply).
struct OtpAsker {
    std::string device;
    std::string address;
};

struct UsageRow {
    std::string device;
    std::string action;
    std::string gameVersion;
    std::int64_t at = 0;
};

// An order's state; the numbers are the values the stores keep in orders.status and never change. Its
// moves are in StoreRules.h.
enum class OrderStatus : int {
    Open = 0,   // waiting for its payment
    Paid = 1,   // credited once; final
    Closed = 2, // cancelled on the payment page, or reported failed by the gateway
};
// Who closed an order: the player on the payment page, or the gateway's report of a failed payment.
enum class OrderCloser { Page, Gateway };

struct Order {
    std::string id;
    std::int64_t userId = 0;
    std::string userName;
    std::int64_t coin = 0;
    OrderStatus status = OrderStatus::Open;
    std::int64_t createdAt = 0;
};

enum class OrderChange { Done, AlreadyPaid, AlreadyClosed, NotFound };

// A withdrawal's state; the numbers are the values the stores keep in withdrawals.status.
enum class WithdrawalStatus : int {
    Pending = 0, // the coins are held
    Paid = 1,    // the money was sent: the hold is final
    Failed = 2,  // sending failed: the coins went back to the withdrawable balance
};

struct Withdrawal {
    std::int64_t id = 0;
    std::int64_t userId = 0;
    std::int64_t amount = 0;
    std::string mobile;
    int transferType = 1;
    WithdrawalStatus status = WithdrawalStatus::Pending;
    std::int64_t createdAt = 0;
};

enum class WithdrawalChange { Done, NotFound, NotPending };

struct PaymentRow {
    std::string orderId;
    std::int64_t coin = 0;
    OrderStatus status = OrderStatus::Open;
    std::int64_t date = 0;
    std::string closedBy; // orders.closed_by: "page" (cancelled by the player), "gateway" or ""
};

// A player's rating (Glicko-2) and record, moved by every won or drawn game; a player with no such game
// has these values.
struct PlayerStats {
    double rating = protocol::internal::NewPlayerRating;
    double deviation = 350;
    double volatility = 0.06;
    std::int64_t games = 0;
    std::int64_t wins = 0;
    std::int64_t losses = 0;
    std::int64_t draws = 0;
    std::int64_t streak = 0; // wins in a row up to the last game
    std::int64_t longestStreak = 0;
    std::int64_t coinsWon = 0; // winning amounts received
};

struct PlayerProfile {
    std::int64_t userId = 0;
    std::string name;
    std::string image;
    PlayerStats stats;
};

// What a settled game did to one player's rating, as stored with the game: rounded, after and after less
// before.
struct RatingChange {
    std::int64_t userId = 0;
    std::int64_t rating = 0;
    std::int64_t change = 0;
    bool operator==(const RatingChange&) const = default;
};

// The leaderboards: rating (players with a won or drawn game) and coins won in the week.
enum class Board { Rating, Week };
struct BoardRow {
    std::int64_t userId = 0;
    std::string name;
    std::string image;
    std::int64_t value = 0; // rounded rating, or coins won
};
struct BoardPlace {
    std::int64_t place = 0; // 1 for the first; 0 when not on the board
    std::int64_t value = 0;
};

struct NewReport {
    std::int64_t reporterId = 0;
    std::int64_t reportedId = 0;
    std::string roomId;
    std::string reason;
    std::string chat; // JSON text
};
enum class ReportAdd { Added, Repeated, UnknownPlayer, TooMany };
struct ReportRow {
    std::int64_t id = 0;
    std::int64_t reporterId = 0;
    std::int64_t reportedId = 0;
    std::string roomId;
    std::string reason;
    std::string chat;
    std::int64_t createdAt = 0;
    std::string status; // "open" or "resolved"
};

struct GamePlayer {
    std::int64_t userId = 0;
    std::string name;
    std::int64_t fromDeposit = 0;
    std::int64_t fromCoin = 0;
};

struct GameRow {
    std::string gameId;
    std::string roomId;
    std::int64_t stake = 0;
    std::string status; // "running", "won", "draw", "abandoned"
    std::int64_t winnerId = 0;
    std::int64_t winningAmount = 0;
    std::int64_t commission = 0;
    std::int64_t date = 0;
    std::vector<GamePlayer> players;
    std::vector<RatingChange> ratings; // filled by finishGame: one a player of a won or drawn game
};

enum class GameStart { Started, AlreadyStarted, Conflict, CannotPay, UnknownPlayer };
enum class GameFinish { Finished, AlreadyFinished, Conflict, NotFound, NotAPlayer };

struct LedgerTotals {
    std::int64_t entries = 0;         // sum of all ledger entries
    std::int64_t balances = 0;        // sum of coin and deposit_coin over all users
    std::int64_t mismatchedUsers = 0; // users whose own entries do not add up to their balances
    // Coins over all time: bought through payment orders, paid out by withdrawals, held by withdrawals
    // waiting for an operator, and kept by the house from won games.
    std::int64_t deposited = 0;
    std::int64_t withdrawn = 0;
    std::int64_t held = 0;
    std::int64_t commission = 0;
};

// Failed-login counts (LoginGate's rules work on them).
struct LoginKeyState {
    int failures = 0;
    std::int64_t last = 0;
    std::int64_t nextAt = 0;
    bool operator==(const LoginKeyState&) const = default;
};
struct LoginState {
    std::map<std::string, LoginKeyState> numbers;          // per number key that has any
    std::map<std::string, std::vector<std::int64_t>> wide; // failure times within the window, oldest first
};

// The key the app makes once for a request that moves money (a withdrawal, a payment order, a video
// reward) and sends again with every retry of it. The store keeps it with the request's outcome in the
// transaction that made it, so a repeat within the key's life gets that outcome and changes nothing; a
// request that was refused keeps nothing, and its repeat is tried again.
struct RequestKey {
    std::string key;            // empty: the request has none
    std::string fingerprint;    // what the request asks (its action and values); a repeat asks the same
    std::int64_t expiredAt = 0; // a key kept at or before this moment has expired
};

// A request's key was used within its life by a request that asked something else.
class RequestKeyReused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The store cannot answer now (its server is down or unreachable, the connection broke): the request
// may be sent again later.
class StoreUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The operator console's part of the interface is in ConsoleStore.h.
class Store : public ConsoleStore {
public:
    ~Store() override = default;

    // Accounts and tokens.
    virtual bool mobileRegistered(const std::string& mobile) = 0;
    // The user id and password hash for a number, if registered with a password.
    virtual std::optional<std::pair<std::int64_t, std::string>> passwordOf(const std::string& mobile) = 0;
    virtual std::optional<UserRecord> issueToken(std::int64_t userId, const std::string& tokenHash,
                                                 const std::string& device, std::int64_t now) = 0;
    // The token's user while the token is neither revoked nor idle for idleSeconds; a use moves the idle
    // time on (stored at most once a day, so reading stays cheap). The stores remember a token's user
    // (TokenCache.h): revoking or deleting a token's row moves users.token_generation on (a trigger of
    // the schema); whatever else ends a user's tokens (a block) must revoke them or move it on itself.
    virtual std::optional<UserRecord> userByToken(const std::string& tokenHash, std::int64_t now,
                                                  std::int64_t idleSeconds) = 0;
    virtual std::optional<UserRecord> userById(std::int64_t id) = 0;
    // Whether the user has logged in from this device before (it holds or held a token).
    virtual bool deviceKnown(std::int64_t userId, const std::string& device) = 0;
    // New hash and every token of the user revoked, together.
    virtual void changePassword(std::int64_t userId, const std::string& passwordHash) = 0;
    // Finds the Google account by subject or creates it, and issues a token, together.
    virtual UserRecord googleLogin(const NewUser& user, const std::string& tokenHash, std::int64_t now) = 0;

    // Whether a code could be sent now (a cheap look before the work of making one).
    virtual OtpQuota otpQuota(const std::string& mobile, const OtpAsker& asker, const OtpLimits& limits,
                              std::int64_t now) = 0;
    // Stores a code unless a limit is reached (checked again in the same transaction). The number's
    // earlier codes of that type and every expired code are deleted.
    virtual OtpQuota createOtp(const NewOtp& otp, const OtpAsker& asker, const OtpLimits& limits, std::int64_t now) = 0;
    // Checks a code and, for a sign-up, creates the account in the same transaction. makeUser turns
    // the stored record into the account to create (nullopt: the record is not acceptable). A code is
    // deleted once accepted, expired or out of tries; a password reset's code stays when accepted, for
    // resetPassword.
    virtual OtpVerify verifyOtp(const std::string& recordId, const std::string& codeHash, std::int64_t now,
                                int maxAttempts, const std::function<std::optional<NewUser>(const OtpRow&)>& makeUser,
                                std::int64_t* createdUserId) = 0;
    // Checks a password reset's code as verifyOtp does (a code of another purpose is Unknown). With a new
    // hash, an accepted code is used up and its number's account takes the hash, every token of it
    // revoked, in the same transaction (RecordInvalid: the number has no password account); mobile
    // then names the number.
    virtual OtpVerify resetPassword(const std::string& recordId, const std::string& codeHash, std::int64_t now,
                                    int maxAttempts, const std::optional<std::string>& newPasswordHash,
                                    std::string* mobile) = 0;

    // Usage log.
    // All rows in one transaction.
    virtual void addUsage(const std::vector<UsageRow>& rows) = 0;

    // Wallet.
    // The order's id: orderId, or the one the key's first request opened.
    virtual std::string createOrder(const std::string& orderId, std::int64_t userId, std::int64_t coin,
                                    const std::string& provider, std::int64_t now, const RequestKey& key = {}) = 0;
    virtual std::optional<Order> order(const std::string& orderId) = 0;
    // Credits the order's coins exactly once. evenIfCancelled: an order cancelled on the page is paid too
    // (the gateway reports money taken for it); one the gateway reported failed stays closed.
    virtual OrderChange completeOrder(const std::string& orderId, const std::string& providerRef, std::int64_t now,
                                      bool evenIfCancelled = false) = 0;
    virtual OrderChange cancelOrder(const std::string& orderId, std::int64_t now,
                                    OrderCloser by = OrderCloser::Page) = 0;
    // Holds the amount as pending: the withdrawal's id (the key's first one's); nullopt when the
    // withdrawable balance is short.
    virtual std::optional<std::int64_t> requestWithdrawal(std::int64_t userId, std::int64_t amount,
                                                          const std::string& mobile, int transferType, std::int64_t now,
                                                          const RequestKey& key = {}) = 0;
    // Every withdrawal, or those in one state.
    virtual std::vector<Withdrawal> withdrawals(std::optional<WithdrawalStatus> status) = 0;
    // paid: the held coins leave for good; failed: they go back to the withdrawable balance.
    virtual WithdrawalChange settleWithdrawal(std::int64_t id, bool paid, std::int64_t now) = 0;
    // Grants amount unless the user already had cap rewards since dayStart: the coins granted (the key's
    // first request's); nullopt when not granted.
    virtual std::optional<std::int64_t> grantVideoReward(std::int64_t userId, std::int64_t amount, bool toDeposit,
                                                         std::int64_t dayStart, int cap, std::int64_t now,
                                                         const RequestKey& key = {}) = 0;
    // Forgets the request keys kept at or before the moment.
    virtual void pruneRequestKeys(std::int64_t before) = 0;

    // Histories, newest first.
    virtual std::vector<PaymentRow> payments(std::int64_t userId, int limit) = 0;
    virtual std::vector<Withdrawal> withdrawalsOf(std::int64_t userId, int limit) = 0;
    virtual std::vector<GameRow> gamesOf(std::int64_t userId, int limit) = 0;

    // Games run by the arena; both idempotent by game id.
    virtual GameStart startGame(const std::string& gameId, const std::string& roomId, std::int64_t stake,
                                const std::vector<std::int64_t>& players, std::int64_t now, GameRow* out,
                                std::vector<std::int64_t>* refused) = 0;
    // A won or drawn game also moves its players' ratings and records (rules::rateGame) in the same
    // transaction, once, and keeps what it did with the game (GameRow::ratings).
    virtual GameFinish finishGame(const std::string& gameId, const std::string& result, std::int64_t winnerId,
                                  int commissionPercent, double ratingTau, std::int64_t now, GameRow* out) = 0;
    // Ids of games still running that started before the moment, oldest first (the sweeper's work).
    virtual std::vector<std::string> runningGamesBefore(std::int64_t startedBefore, int limit) = 0;
    // Ids of running games whose id starts with prefix (compared as text, no pattern), oldest first (the
    // games of an arena node that died).
    virtual std::vector<std::string> runningGamesWithPrefix(const std::string& prefix, int limit) = 0;

    virtual LedgerTotals ledgerTotals() = 0;
    // Where to tell how long each caller waited for a connection (nullptr: nowhere); any thread.
    virtual void observeConnectionWaits(server::metrics::Histogram* waits) = 0;

    // Players.
    // The user's name, picture and record (PlayerStats' values when no game moved it yet).
    virtual std::optional<PlayerProfile> playerProfile(std::int64_t userId) = 0;
    // A new name and picture; false when the user is not known.
    virtual bool updateProfile(std::int64_t userId, const std::string& name, const std::string& image) = 0;
    // The board's first rows, best first (ties: the older account first); weekStart: the week's board.
    virtual std::vector<BoardRow> leaderboard(Board board, std::int64_t weekStart, int limit) = 0;
    virtual BoardPlace boardPlace(Board board, std::int64_t userId, std::int64_t weekStart) = 0;
    // One report per reporter, reported player and room (a repeat: Repeated, nothing stored); TooMany
    // when the reporter has made perHour reports within the hour before now.
    virtual ReportAdd addReport(const NewReport& report, int perHour, std::int64_t now) = 0;
    // Every report, or those of one status, oldest first.
    virtual std::vector<ReportRow> reports(const std::string& status) = 0;
    // Marks an open report resolved; false when there is no open report of that id.
    virtual bool resolveReport(std::int64_t id, std::int64_t now) = 0;

    // Limits shared by every replica.
    // Runs change on the state of these keys (wide times after `since` only) with no other change of
    // them in between, and stores what it leaves: a number key missing from the map is deleted.
    virtual void updateLoginState(const std::vector<std::string>& numberKeys, const std::vector<std::string>& wideKeys,
                                  std::int64_t since, const std::function<void(LoginState&)>& change) = 0;
    // Counts one request under key in the window that starts at windowStart; the window's count with it.
    virtual std::int64_t countRequest(const std::string& key, std::int64_t windowStart) = 0;
    // Forgets request counts of windows before windowStart and login failures at or before `failuresBefore`.
    virtual void pruneLimits(std::int64_t windowStart, std::int64_t failuresBefore) = 0;
    // Takes the named lease for holder until `until`, or keeps it, unless another holder's has not run
    // out at `now`; whether holder has it.
    virtual bool takeLease(const std::string& name, const std::string& holder, std::int64_t now,
                           std::int64_t until) = 0;
};

} // namespace talvine::backend
