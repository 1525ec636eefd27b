/*
 * Creates the backend's metric series once, at construction, and keeps pointers or references to
 * them, so that recording a request needs no lookup by label in the registry. Requests are counted
 * as they are answered, in a table indexed by action and status, while the gauges in Scraped are
 * refreshed by a callback the registry runs before each scrape. Tags and statuses that are not
 * known fall into a last row or column of their own.
 */
#include "backend/BackendMetrics.h"

#include <string>

namespace talvine::backend {

namespace metrics = server::metrics;
namespace action = protocol::action;

namespace {

// A gauge without labels is a family with a single series, which with() hands out.
metrics::Gauge& gauge(metrics::Registry& r, const char* name, const char* help) {
    return r.gauge(name, help).with();
}

} // namespace

// The members depend on their order in the class: registry_ makes flows_, and flows_ makes the
// last four gauges of scraped_. The gauges bind to Scraped's fields by position and share one
// type, so two swapped lines would still compile and report under each other's names.
BackendMetrics::BackendMetrics()
    : flows_(&registry_.gauge("talvine_backend_ledger_flow_coins",
                              "Coins over all time by flow: bought, paid out by withdrawals, held by waiting "
                              "withdrawals, kept by the house as commission.",
                              {"flow"})),
      scraped_{
          gauge(registry_, "talvine_backend_password_hashes", "Password hashes running and waiting for a thread."),
          gauge(registry_, "talvine_backend_ledger_entries_coins", "The sum of every ledger entry."),
          gauge(registry_, "talvine_backend_balances_coins", "The sum of every player's coins."),
          gauge(registry_, "talvine_backend_ledger_mismatched_users",
                "Players whose ledger entries do not add up to their balance."),
          gauge(registry_, "talvine_backend_withdrawals_pending", "Withdrawals waiting for an operator."),
          gauge(registry_, "talvine_backend_withdrawals_pending_coins", "Coins held by waiting withdrawals."),
          gauge(registry_, "talvine_backend_oldest_pending_withdrawal_age_seconds",
                "Time since the oldest waiting withdrawal was asked for (0 with none)."),
          flows_->with({"deposited"}),
          flows_->with({"withdrawn"}),
          flows_->with({"held"}),
          flows_->with({"commission"}),
      } {
    auto& requests = registry_.counter("talvine_backend_requests_total", "App requests answered, by action and status.",
                                       {"action", "status"});
    // From half a millisecond to about 16 s.
    auto& durations = registry_.histogram("talvine_backend_request_duration_seconds",
                                          "Time from an app request to its reply, by action.",
                                          metrics::exponentialBuckets(0.0005, 2, 16), {"action"});
    // Both loops run one step past their list, and that extra index is the "unknown" action or the
    // "other" status.
    for (std::size_t a = 0; a < kActions; ++a) {
        const std::string_view name = a < action::All.size() ? action::All[a] : "unknown";
        for (std::size_t s = 0; s <= kStatuses.size(); ++s)
            requests_[a][s] = &requests.with({name, s < kStatuses.size() ? kStatuses[s] : "other"});
        durations_[a] = &durations.with({name});
    }
    auto& refused = registry_.counter("talvine_backend_limits_refused_total",
                                      "App requests refused by a limit, by the limit.", {"limit"});
    // refused() indexes this array by the enum's value, so kLimits must keep the order of Limit:
    // Limit::Reports is 8, and kLimits[8] is "reports".
    for (std::size_t l = 0; l < kLimits.size(); ++l) refused_[l] = &refused.with({kLimits[l]});
    // From 10 us to about 2.6 s.
    connectionWaits_ =
        &registry_
             .histogram("talvine_backend_store_connection_wait_seconds",
                        "Time a request waited for a store connection.", metrics::exponentialBuckets(0.00001, 4, 10))
             .with();
}

void BackendMetrics::answered(std::string_view tag, std::string_view reply, std::chrono::steady_clock::duration took) {
    std::size_t a = 0;
    while (a < action::All.size() && action::All[a] != tag) ++a;
    // Replies are written with their keys in order, "status" last, so it is read from the end; the one
    // most often sent (USER_INFO's) is written by hand with it first.
    std::size_t s = kStatuses.size();
    // The key is 10 characters long. In a reply that starts with it the match is at 1, just after
    // the brace, so the value begins at 11 and runs to the next quote.
    constexpr std::string_view key = R"("status":")";
    const auto at = reply.starts_with(R"({"status":")") ? 1 : reply.rfind(key);
    if (at != std::string_view::npos) {
        const std::string_view rest = reply.substr(at + key.size());
        const std::string_view value = rest.substr(0, rest.find('"'));
        for (std::size_t i = 0; i < kStatuses.size(); ++i)
            if (kStatuses[i] == value) s = i;
    }
    requests_[a][s]->inc();
    durations_[a]->observe(std::chrono::duration<double>(took).count());
}

// The callback runs at every scrape, so whatever it captures must live as long as scrapes can
// come.
void BackendMetrics::readAtScrape(std::function<void(const Scraped&)> read) {
    registry_.beforeScrape([this, read = std::move(read)] { read(scraped_); });
}

} // namespace talvine::backend
