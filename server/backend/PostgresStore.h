#pragma once
// The PostgreSQL store: any number of backend replicas on one server. Versioned migrations, bound
// parameters only, one transaction per operation, the ledger's rules as the database's own triggers and
// checks; a pool of connections, each reopened when its link breaks.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "backend/Store.h"
#include "backend/TokenCache.h"

namespace talvine::server::pg {
class Pool;
} // namespace talvine::server::pg

namespace talvine::backend {

class PostgresStore final : public Store {
public:
    // Connects to url (postgresql://...) and applies every migration the database has not seen yet (one
    // replica at a time). Throws StoreUnavailable when the server cannot be reached.
    PostgresStore(const std::string& url, std::size_t connections);
    ~PostgresStore() override;

    static int schemaVersion();

    bool mobileRegistered(const std::string& mobile) override;
    std::optional<std::pair<std::int64_t, std::string>> passwordOf(const std::string& mobile) override;
    std::optional<UserRecord> issueToken(std::int64_t userId, const std::string& tokenHash, const std::string& device,
                                         std::int64_t now) override;
    std::optional<UserRecord> userByToken(const std::string& tokenHash, std::int64_t now,
                                          std::int64_t idleSeconds) override;
    std::optional<UserRecord> userById(std::int64_t id) override;
    bool deviceKnown(std::int64_t userId, const std::string& device) override;
    void changePassword(std::int64_t userId, const std::string& passwordHash) override;
    UserRecord googleLogin(const NewUser& user, const std::string& tokenHash, std::int64_t now) override;

    OtpQuota otpQuota(const std::string& mobile, const OtpAsker& asker, const OtpLimits& limits,
                      std::int64_t now) override;
    OtpQuota createOtp(const NewOtp& otp, const OtpAsker& asker, const OtpLimits& limits, std::int64_t now) override;
    OtpVerify verifyOtp(const std::string& recordId, const std::string& codeHash, std::int64_t now, int maxAttempts,
                        const std::function<std::optional<NewUser>(const OtpRow&)>& makeUser,
                        std::int64_t* createdUserId) override;
    OtpVerify resetPassword(const std::string& recordId, const std::string& codeHash, std::int64_t now, int maxAttempts,
                            const std::optional<std::string>& newPasswordHash, std::string* mobile) override;

    void addUsage(const std::vector<UsageRow>& rows) override;

    std::string createOrder(const std::string& orderId, std::int64_t userId, std::int64_t coin,
                            const std::string& provider, std::int64_t now, const RequestKey& key) override;
    std::optional<Order> order(const std::string& orderId) override;
    OrderChange completeOrder(const std::string& orderId, const std::string& providerRef, std::int64_t now,
                              bool evenIfCancelled) override;
    OrderChange cancelOrder(const std::string& orderId, std::int64_t now, OrderCloser by) override;
    std::optional<std::int64_t> requestWithdrawal(std::int64_t userId, std::int64_t amount, const std::string& mobile,
                                                  int transferType, std::int64_t now, const RequestKey& key) override;
    std::vector<Withdrawal> withdrawals(std::optional<WithdrawalStatus> status) override;
    WithdrawalChange settleWithdrawal(std::int64_t id, bool paid, std::int64_t now) override;
    std::optional<std::int64_t> grantVideoReward(std::int64_t userId, std::int64_t amount, bool toDeposit,
                                                 std::int64_t dayStart, int cap, std::int64_t now,
                                                 const RequestKey& key) override;
    void pruneRequestKeys(std::int64_t before) override;

    std::vector<PaymentRow> payments(std::int64_t userId, int limit) override;
    std::vector<Withdrawal> withdrawalsOf(std::int64_t userId, int limit) override;
    std::vector<GameRow> gamesOf(std::int64_t userId, int limit) override;

    GameStart startGame(const std::string& gameId, const std::string& roomId, std::int64_t stake,
                        const std::vector<std::int64_t>& players, std::int64_t now, GameRow* out,
                        std::vector<std::int64_t>* refused) override;
    GameFinish finishGame(const std::string& gameId, const std::string& result, std::int64_t winnerId,
                          int commissionPercent, double ratingTau, std::int64_t now, GameRow* out) override;
    std::vector<std::string> runningGamesBefore(std::int64_t startedBefore, int limit) override;
    std::vector<std::string> runningGamesWithPrefix(const std::string& prefix, int limit) override;

    LedgerTotals ledgerTotals() override;
    void observeConnectionWaits(server::metrics::Histogram* waits) override;

    std::optional<PlayerProfile> playerProfile(std::int64_t userId) override;
    bool updateProfile(std::int64_t userId, const std::string& name, const std::string& image) override;
    std::vector<BoardRow> leaderboard(Board board, std::int64_t weekStart, int limit) override;
    BoardPlace boardPlace(Board board, std::int64_t userId, std::int64_t weekStart) override;
    ReportAdd addReport(const NewReport& report, int perHour, std::int64_t now) override;
    std::vector<ReportRow> reports(const std::string& status) override;
    bool resolveReport(std::int64_t id, std::int64_t now) override;

    void updateLoginState(const std::vector<std::string>& numberKeys, const std::vector<std::string>& wideKeys,
                          std::int64_t since, const std::function<void(LoginState&)>& change) override;
    std::int64_t countRequest(const std::string& key, std::int64_t windowStart) override;
    void pruneLimits(std::int64_t windowStart, std::int64_t failuresBefore) override;
    bool takeLease(const std::string& name, const std::string& holder, std::int64_t now, std::int64_t until) override;

    // The operator console's part (ConsoleStore.h), in PostgresConsoleStore.cpp.
    std::optional<std::int64_t> addOperator(const std::string& name, const std::string& passwordHash,
                                            const std::string& sealedTotpSecret, std::int64_t now) override;
    std::vector<OperatorRow> operators() override;
    std::optional<OperatorRow> operatorNamed(const std::string& name) override;
    bool removeOperator(const std::string& name) override;
    bool takeTotpStep(std::int64_t operatorId, std::int64_t step) override;
    void addOperatorSession(const std::string& tokenHash, std::int64_t operatorId, std::int64_t now) override;
    std::optional<OperatorSession> operatorSession(const std::string& tokenHash, std::int64_t now,
                                                   std::int64_t idleSeconds, std::int64_t maxAgeSeconds) override;
    void endOperatorSession(const std::string& tokenHash) override;
    void addAudit(const AuditEntry& entry) override;
    std::vector<AuditEntry> auditLog(PageSpan span) override;
    std::vector<UserRecord> findPlayers(const std::string& query, int limit) override;
    std::vector<LedgerRow> ledgerOf(std::int64_t userId, PageSpan span) override;
    std::vector<ReportRow> reportsInvolving(std::int64_t userId, int limit) override;
    bool setBlock(std::int64_t userId, const std::optional<PlayerBlock>& block) override;
    std::optional<PlayerBlock> blockOf(std::int64_t userId) override;
    std::vector<std::int64_t> blockedAmong(const std::vector<std::int64_t>& userIds) override;
    std::vector<Withdrawal> withdrawalsPage(std::optional<WithdrawalStatus> status, PageSpan span) override;
    std::vector<ReportRow> reportsPage(const std::string& status, PageSpan span) override;
    std::vector<GameRow> runningGames(PageSpan span) override;
    void addConfigChange(const ConfigChange& change) override;
    std::vector<ConfigChange> configChanges(PageSpan span) override;

    // The live configuration's overrides (a JSON object's text), shared by every replica; revision 0 and
    // "{}" when never set.
    struct StoredConfig {
        std::int64_t revision = 0;
        std::string body = "{}";
    };
    StoredConfig configOverrides();
    // Stores what change makes of the current overrides (one at a time across replicas); the new revision.
    std::int64_t changeConfigOverrides(const std::function<std::string(const std::string& current)>& change);
    // Records a secret's fingerprint under name the first time; false when another one is recorded, so
    // replicas with different secrets refuse to start instead of refusing each other's codes.
    bool sameSharedSecret(const std::string& name, const std::string& fingerprint);

private:
    // Runs work in one transaction (inTransaction false: work is one statement, or reads that need no
    // common snapshot, each its own transaction, which saves the round trips of BEGIN and COMMIT).
    // keyed: work keeps a request key with its outcome, so when the link breaks at COMMIT (the outcome
    // unknown) it runs again and the key tells whether the first run was committed.
    template <typename F> auto transact(F&& work, bool inTransaction = true, bool keyed = false);
    std::unique_ptr<server::pg::Pool> pool_;
    TokenCache tokens_;
};

} // namespace talvine::backend
