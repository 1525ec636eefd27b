/*
 * Routes an HTTP request by path and method to the part that answers it, and turns exceptions into
 * 503 or 500 replies. Form actions may be answered later through a callback, while the other
 * routes build their reply before responding. The parts work from parts_ or the configuration;
 * parts_ refers to a store and clock owned elsewhere and points at this object's own metrics_. The
 * constructor hooks those figures into the store and the scrape, and the destructor unhooks the
 * store again.
 */
#include "backend/Service.h"

#include <algorithm>
#include <chrono>
#include <future>

#include <spdlog/spdlog.h>

#include "backend/Replies.h"
#include "common/Form.h"
#include "common/ServerClock.h"
#include "protocol/Actions.h"
#include "protocol/InternalApi.h"

namespace talvine::backend {

namespace {

// Ends in a slash, so the routes below can append a file or folder name directly.
const std::string kBase = "/public/V0.5/";

HttpReply notAllowed(const char* allow) {
    auto r = jsonReply(405, notOk("Method not allowed."));
    r.headers.emplace_back("Allow", allow);
    return r;
}

} // namespace

// Member order in the class matters: metrics_ exists before parts_ takes its address, and parts_
// before the parts built from it. play_ reads the key from parts_.secrets because the secrets
// argument has already been moved from.
Service::Service(Store& store, server::ConfigStore& config, SmsSender& sms, const server::Clock& clock,
                 ServiceSecrets secrets, bool onLoopback)
    : parts_{store, config, sms, clock, std::move(secrets), onLoopback, &metrics_}, forms_(parts_), payments_(parts_),
      media_(config), play_(config, parts_.secrets.apiKey), arena_(parts_), issuer_(parts_) {
    parts_.store.observeConnectionWaits(&metrics_.connectionWaits());
    metrics_.readAtScrape([this](const BackendMetrics::Scraped& g) {
        // Set ahead of the try, so a store failure below does not keep this figure from being
        // updated.
        g.passwordHashes.set(static_cast<double>(forms_.passwordHashes()));
        try {
            const LedgerTotals t = parts_.store.ledgerTotals();
            g.ledgerEntries.set(static_cast<double>(t.entries));
            g.balances.set(static_cast<double>(t.balances));
            g.mismatched.set(static_cast<double>(t.mismatchedUsers));
            g.deposited.set(static_cast<double>(t.deposited));
            g.withdrawn.set(static_cast<double>(t.withdrawn));
            g.held.set(static_cast<double>(t.held));
            g.commission.set(static_cast<double>(t.commission));
            // If this read throws, the ledger figures above are already new while the three
            // pending ones keep their last values.
            const auto pending = parts_.store.withdrawals(WithdrawalStatus::Pending);
            // In oldest, 0 means no request seen yet. With createdAt 700 and 500 and the clock at
            // 800, it ends at 500 and the age is 300; a time ahead of the clock gives age 0, not a
            // negative one.
            std::int64_t coins = 0, oldest = 0;
            for (const auto& w : pending) {
                coins += w.amount;
                if (!oldest || w.createdAt < oldest) oldest = w.createdAt;
            }
            g.pendingWithdrawals.set(static_cast<double>(pending.size()));
            g.pendingCoins.set(static_cast<double>(coins));
            g.oldestPendingAge.set(oldest ? static_cast<double>(std::max<std::int64_t>(0, parts_.clock.now() - oldest))
                                          : 0.0);
        } catch (const std::exception& e) {
            // The last figures stay; the scrape still answers.
            spdlog::warn("metrics: the store could not be read: {}", e.what());
        }
    });
}

Service::~Service() {
    parts_.store.observeConnectionWaits(nullptr); // the store may outlive the figures
}

void Service::handle(const HttpRequest& req, Respond respond) {
    // Routing ignores the query: "/play?x=1" becomes "/play". Without a question mark find gives
    // npos and the whole target is kept.
    std::string path = req.target.substr(0, req.target.find('?'));
    try {
        if (path == kBase || path == "/public/V0.5") {
            if (req.method != "POST") {
                auto r = jsonReply(405, notOk("Send the form with POST."));
                r.headers.emplace_back("Allow", "POST");
                return respond(std::move(r));
            }
            std::string err;
            auto form = server::Form::parse(req.body, err);
            // A form that cannot be parsed is answered with status 200 and the error in the body,
            // and is not counted in the metrics.
            if (!form) return respond(jsonReply(200, notOk(err)));
            // The reply may come from a worker thread; a failure there answers 500 through the same road.
            auto shared = std::make_shared<Respond>(std::move(respond));
            const auto started = std::chrono::steady_clock::now();
            // This inner try is needed because respond has been moved into shared: the outer
            // handlers would call a moved-from responder. It catches what is thrown before
            // forms_.handle returns.
            try {
                // The callback may run after this function has returned, so it holds its own copy
                // of the tag and a share of the responder instead of referring to form or respond.
                forms_.handle(*form, req.clientAddress,
                              [this, shared, started, tag = form->value(protocol::field::Tag)](std::string body) {
                                  metrics_.answered(tag, body, std::chrono::steady_clock::now() - started);
                                  (*shared)(jsonReply(200, std::move(body)));
                              });
            } catch (const StoreUnavailable& e) {
                spdlog::warn("request to {}: {}", path, e.what());
                // Counted with no status: the service could not answer it.
                metrics_.answered(form->value(protocol::field::Tag), "", std::chrono::steady_clock::now() - started);
                (*shared)(jsonReply(503, notOk("The service is busy. Please try again.")));
            } catch (const std::exception& e) {
                spdlog::error("request to {} failed: {}", path, e.what());
                metrics_.answered(form->value(protocol::field::Tag), "", std::chrono::steady_clock::now() - started);
                (*shared)(jsonReply(500, notOk("The service had an internal error.")));
            }
            return;
        }
        if (path == kBase + "app_payment.php") {
            if (req.method == "GET") return respond(payments_.page(req));
            if (req.method == "POST") return respond(payments_.action(req));
            return respond(notAllowed("GET, POST"));
        }
        if (path == kBase + "payment_callback.php") {
            if (req.method != "POST") return respond(notAllowed("POST"));
            return respond(payments_.callback(req));
        }
        const std::string_view internalBase = protocol::internal::BasePath;
        // The arena part gets only what follows the base path, so its own routes do not depend on
        // where it is mounted.
        if (path.starts_with(internalBase)) {
            if (req.method != "POST") return respond(notAllowed("POST"));
            return respond(arena_.handle(req, path.substr(internalBase.size())));
        }
        if (path == "/health" && req.method == "GET") return respond(jsonReply(200, ok("up")));
        // The prefix is 8 characters long, so "/issuer/abc" is passed on as "abc". An empty result
        // means the issuer has no answer, and the request falls through to the 404 below.
        if (path.starts_with("/issuer/"))
            if (auto reply = issuer_.handle(req, std::string_view(path).substr(8))) return respond(std::move(*reply));
        // Two tests, so that a path such as "/player" does not count as a play page.
        if (path == "/play" || path.starts_with("/play/")) {
            if (req.method != "GET") return respond(notAllowed("GET"));
            return respond(play_.get(req, path));
        }
        const std::string mediaBase = kBase + "media/";
        // Another method on a media path is not refused with 405 but reaches the 404 below, as it
        // does for /health.
        if (path.starts_with(mediaBase) && req.method == "GET")
            return respond(media_.get(path.substr(mediaBase.size())));
        return respond(jsonReply(404, notOk("Not found.")));
    } catch (const StoreUnavailable& e) {
        // The database is down or its link broke: the caller may send the request again later.
        spdlog::warn("request to {}: {}", path, e.what());
        auto r = jsonReply(503, notOk("The service is busy. Please try again."));
        r.headers.emplace_back("Retry-After", "1");
        respond(std::move(r));
    } catch (const std::exception& e) {
        spdlog::error("request to {} failed: {}", path, e.what());
        respond(jsonReply(500, notOk("The service had an internal error.")));
    }
}

// Blocks until the callback has run, on this thread or a worker. The callback shares ownership of
// the promise, so it stays alive even if this function returns while the worker is still leaving
// set_value.
HttpReply Service::handleNow(const HttpRequest& req) {
    auto promise = std::make_shared<std::promise<HttpReply>>();
    auto future = promise->get_future();
    handle(req, [promise](HttpReply r) { promise->set_value(std::move(r)); });
    return future.get();
}

// Goes straight to the form part, past the routing, the exception replies and the count of answers
// made in handle.
std::string Service::handleForm(const server::Form& form, const std::string& clientAddress) {
    return forms_.handleNow(form, clientAddress);
}

// Callbacks given out by handle use metrics_ through this, so queued form work has to end while
// the service still exists.
void Service::stop() {
    forms_.stop();
}

} // namespace talvine::backend
