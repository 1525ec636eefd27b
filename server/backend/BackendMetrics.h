#pragma once
// The backend's figures on its metrics page: every app request by action and the status of its reply,
// how long each action takes, requests refused by a limit (by which), the time spent waiting for a store
// connection, the password-hashing queue, and the ledger's totals (read at each scrape).
#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string_view>

#include "common/Metrics.h"
#include "protocol/Actions.h"

namespace talvine::backend {

// The limits a request can be refused by (the label values of the refusals).
enum class Limit {
    DeviceRate,     // open actions per device
    AddressRate,    // open actions per client address
    UserRate,       // a player's actions per user
    LoginFailures,  // failed logins or password checks: wait before the next try
    CodesPerNumber, // one-time codes sent per number, device, address and in all
    CodesPerDevice,
    CodesPerAddress,
    CodesInTotal,
    Reports,      // player reports per reporter
    HashingQueue, // password hashes waiting for a thread
};

class BackendMetrics {
public:
    BackendMetrics();
    server::metrics::Registry& registry() { return registry_; }
    // One app request answered: its TAG (one the API does not know counts as "unknown"), the reply's text
    // (its "status" is read off it) and the time from the request to the reply.
    void answered(std::string_view tag, std::string_view reply, std::chrono::steady_clock::duration took);
    void refused(Limit limit) { refused_[static_cast<std::size_t>(limit)]->inc(); }
    // Where the stores tell how long a caller waited for a connection.
    server::metrics::Histogram& connectionWaits() { return *connectionWaits_; }
    // What a scrape reads from elsewhere, set by read() before each scrape's text is written.
    struct Scraped {
        server::metrics::Gauge& passwordHashes;     // running and waiting
        server::metrics::Gauge& ledgerEntries;      // the sum of every ledger entry
        server::metrics::Gauge& balances;           // the sum of every player's coins
        server::metrics::Gauge& mismatched;         // players whose entries do not add up to their balance
        server::metrics::Gauge& pendingWithdrawals; // waiting for an operator
        server::metrics::Gauge& pendingCoins;
        server::metrics::Gauge& oldestPendingAge; // seconds since the oldest waiting one was asked for
        server::metrics::Gauge& deposited;        // coins over all time (LedgerTotals)
        server::metrics::Gauge& withdrawn;
        server::metrics::Gauge& held;
        server::metrics::Gauge& commission;
    };
    void readAtScrape(std::function<void(const Scraped&)> read);

private:
    static constexpr std::size_t kActions = protocol::action::All.size() + 1; // and "unknown"
    static constexpr std::array<std::string_view, 4> kStatuses = {
        protocol::status::Ok, protocol::status::NotOk, protocol::status::NotValid, protocol::status::Limited};
    server::metrics::Registry registry_;
    // Looked up once: [action][status], the last status for a reply without a known one.
    std::array<std::array<server::metrics::Counter*, kStatuses.size() + 1>, kActions> requests_{};
    std::array<server::metrics::Histogram*, kActions> durations_{};
    static constexpr std::array<std::string_view, 10> kLimits = {
        "device_rate",      "address_rate",      "user_rate",   "login_failures", "codes_per_number",
        "codes_per_device", "codes_per_address", "codes_total", "reports",        "hashing_queue"};
    std::array<server::metrics::Counter*, kLimits.size()> refused_{};
    server::metrics::Histogram* connectionWaits_ = nullptr;
    server::metrics::Family<server::metrics::Gauge>* flows_;
    Scraped scraped_;
};

} // namespace talvine::backend
