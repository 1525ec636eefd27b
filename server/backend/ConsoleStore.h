#pragma once
// What the operator console keeps and reads (Console.h): operator accounts and their sessions, the audit
// log, players' blocks, the history of configuration changes, and paged reads for its lists. Part of
// the store's interface (Store.h); each call is one transaction, like the rest of it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace talvine::backend {

struct UserRecord;
struct Withdrawal;
struct ReportRow;
struct GameRow;
enum class WithdrawalStatus : int;

struct OperatorRow {
    std::int64_t id = 0;
    std::string name;
    std::string passwordHash;
    std::string totpSecret;        // sealed with the data folder's console key (crypto::seal)
    std::int64_t lastTotpStep = 0; // the newest time step whose code was accepted: never again
    std::int64_t createdAt = 0;
};

struct OperatorSession {
    std::int64_t operatorId = 0;
    std::string operatorName;
    std::int64_t createdAt = 0;
};

// One line of the audit log: who did what to what, when.
struct AuditEntry {
    std::int64_t id = 0;
    std::string operatorName; // empty when no operator is known (a failed sign-in of an unknown name)
    std::int64_t at = 0;
    std::string action; // "sign_in", "sign_in_failed", "sign_out", "withdrawal_paid", ...
    std::string target; // "withdrawal 12", "player 7", a configuration key
    std::string detail;
};

struct PlayerBlock {
    std::string reason;
    std::string operatorName;
    std::int64_t at = 0;
};

struct LedgerRow {
    std::int64_t id = 0;
    std::string account; // "coin" or "deposit"
    std::int64_t delta = 0;
    std::string kind;
    std::string ref;
    std::int64_t at = 0;
};

struct ConfigChange {
    std::int64_t id = 0;
    std::string key;
    std::string before; // the effective value as JSON text ("" when it had none)
    std::string after;
    std::string by; // an operator's name, or "command line"
    std::int64_t at = 0;
};

// A bounded slice of a list: rows from offset on, at most limit of them.
struct PageSpan {
    int offset = 0;
    int limit = 50;
};

class ConsoleStore {
public:
    virtual ~ConsoleStore() = default;

    // Operators. addOperator: the new id, nullopt when the name is taken.
    virtual std::optional<std::int64_t> addOperator(const std::string& name, const std::string& passwordHash,
                                                    const std::string& sealedTotpSecret, std::int64_t now) = 0;
    virtual std::vector<OperatorRow> operators() = 0;
    virtual std::optional<OperatorRow> operatorNamed(const std::string& name) = 0;
    // Removes the operator and its sessions; false when there is none of that name.
    virtual bool removeOperator(const std::string& name) = 0;
    // Takes a code's time step: false when this step or a later one was used already (a replayed code).
    virtual bool takeTotpStep(std::int64_t operatorId, std::int64_t step) = 0;

    // Sessions, by the hash of their cookie. A session is valid while it is younger than maxAge and was
    // used within idle; a use moves its idle time on.
    virtual void addOperatorSession(const std::string& tokenHash, std::int64_t operatorId, std::int64_t now) = 0;
    virtual std::optional<OperatorSession> operatorSession(const std::string& tokenHash, std::int64_t now,
                                                           std::int64_t idleSeconds, std::int64_t maxAgeSeconds) = 0;
    virtual void endOperatorSession(const std::string& tokenHash) = 0;

    virtual void addAudit(const AuditEntry& entry) = 0;
    // Newest first.
    virtual std::vector<AuditEntry> auditLog(PageSpan span) = 0;

    // Players: by id, exact number, or a part of the name; at most limit, oldest account first.
    virtual std::vector<UserRecord> findPlayers(const std::string& query, int limit) = 0;
    // Newest first.
    virtual std::vector<LedgerRow> ledgerOf(std::int64_t userId, PageSpan span) = 0;
    // Reports made by or about the player, newest first.
    virtual std::vector<ReportRow> reportsInvolving(std::int64_t userId, int limit) = 0;
    // Blocks the player (every login token of the player revoked with it) or, without a reason, unblocks;
    // false when the player is not known or already in that state.
    virtual bool setBlock(std::int64_t userId, const std::optional<PlayerBlock>& block) = 0;
    virtual std::optional<PlayerBlock> blockOf(std::int64_t userId) = 0;
    // Which of the players are blocked.
    virtual std::vector<std::int64_t> blockedAmong(const std::vector<std::int64_t>& userIds) = 0;

    // Paged lists: withdrawals oldest first, reports oldest first, running games oldest first.
    virtual std::vector<Withdrawal> withdrawalsPage(std::optional<WithdrawalStatus> status, PageSpan span) = 0;
    virtual std::vector<ReportRow> reportsPage(const std::string& status, PageSpan span) = 0;
    virtual std::vector<GameRow> runningGames(PageSpan span) = 0;

    // The configuration's history, newest first.
    virtual void addConfigChange(const ConfigChange& change) = 0;
    virtual std::vector<ConfigChange> configChanges(PageSpan span) = 0;
};

} // namespace talvine::backend
