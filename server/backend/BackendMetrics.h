#pragma once
// The backend's figures on its metrics page: every app request by action and the status of its reply,
// how long each action takes, the password-hashing queue, and the ledger's totals (read at each scrape).
#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string_view>

#include "common/Metrics.h"
#include "protocol/Actions.h"

namespace talvine::backend {

class BackendMetrics {
public:
    BackendMetrics();
    server::metrics::Registry& registry() { return registry_; }
    // One app request answered: its TAG (one the API does not know counts as "unknown"), the reply's text
    // (its "status" is read off it) and the time from the request to the reply.
    void answered(std::string_view tag, std::string_view reply, std::chrono::steady_clock::duration took);
    // What a scrape reads from elsewhere: the hashes running and waiting, the ledger's totals.
    void readAtScrape(std::function<std::size_t()> hashing, std::function<void(server::metrics::Gauge& entries,
                                                                               server::metrics::Gauge& balances,
                                                                               server::metrics::Gauge& mismatched)>
                                                                ledger);

private:
    static constexpr std::size_t kActions = protocol::action::All.size() + 1; // and "unknown"
    static constexpr std::array<std::string_view, 4> kStatuses = {
        protocol::status::Ok, protocol::status::NotOk, protocol::status::NotValid, protocol::status::Limited};
    server::metrics::Registry registry_;
    // Looked up once: [action][status], the last status for a reply without a known one.
    std::array<std::array<server::metrics::Counter*, kStatuses.size() + 1>, kActions> requests_{};
    std::array<server::metrics::Histogram*, kActions> durations_{};
    server::metrics::Gauge& hashing_;
    server::metrics::Gauge& ledgerEntries_;
    server::metrics::Gauge& balances_;
    server::metrics::Gauge& mismatched_;
};

} // namespace talvine::backend
