/*
 * Shows a stored order in the browser and settles it, either by the page's own buttons or by the
 * gateway's signed callback. page offers forms that fit the configured provider, action takes what
 * those forms post back, and callback takes the gateway's result. action and callback change the
 * order through the store and then read it again, so their answer shows the stored state. Showing
 * an open order, paying and the callback each work out the provider from the current
 * configuration.
 */
#include "backend/PaymentPages.h"

#include <spdlog/spdlog.h>

#include "backend/PageTemplate.h"
#include "backend/Replies.h"
#include "backend/ServiceSettings.h"
#include "backend/Store.h"
#include "common/ConfigStore.h"
#include "common/Crypto.h"
#include "common/Form.h"
#include "common/SecretFile.h"
#include "common/ServerClock.h"

namespace talvine::backend {

using nlohmann::json;
using server::Form;
namespace crypto = server::crypto;

namespace {

HttpReply html(int status, const std::string& content) {
    // The policy starts from 'none', so no script runs on these pages. form-action has to allow
    // other http and https addresses, because the gateway's address comes from the configuration.
    return htmlReply(
        status, renderTemplate("payment-page.html", {{"title", "Payment"}, {"content", content}}),
        "default-src 'none'; style-src 'unsafe-inline'; form-action 'self' https: http:; frame-ancestors 'none'");
}

HttpReply message(int status, const std::string& text) {
    return html(status, renderTemplate("payment-message.html", {{"message", text}}));
}

// Closed leaves the switch and becomes "cancelled". The same words go to the player's page and
// into the callback's JSON, so a change here reaches the gateway too.
const char* stateText(OrderStatus status) {
    switch (status) {
    case OrderStatus::Open:
        return "pending";
    case OrderStatus::Paid:
        return "paid";
    case OrderStatus::Closed:
        break;
    }
    return "cancelled";
}

HttpReply orderPage(const Order& o, const std::string& text, const std::string& actions = {}) {
    return html(200, renderTemplate("payment-order.html", {{"order_id", o.id},
                                                           {"player", o.userName},
                                                           {"coins", std::to_string(o.coin)},
                                                           {"state", stateText(o.status)},
                                                           {"message", text},
                                                           {"actions", actions}}));
}

// bad is set only when the query cannot be parsed. A target without a query gives an empty string
// and leaves bad alone, so the caller has to test both.
std::string queryParam(const std::string& target, const std::string& name, bool& bad) {
    auto q = target.find('?');
    if (q == std::string::npos) return {};
    std::string err;
    auto form = Form::parse(std::string_view(target).substr(q + 1), err);
    if (!form) {
        bad = true;
        return {};
    }
    return form->value(name);
}

// A secret that cannot be read comes back empty, which callback answers with 503.
std::string gatewaySecret(const PaymentSettings& payment) {
    return server::readSecretFile(payment.gatewaySecretFile).value_or("");
}

} // namespace

PaymentProvider paymentProvider(const json& cfg, bool onLoopback, std::string* why) {
    const auto payment = PaymentSettings::from(cfg);
    const std::string& name = payment.provider;
    // why may be null, and it is written only when the answer is None; otherwise the caller's text
    // stays as it was.
    auto none = [&](const char* reason) {
        if (why) *why = reason;
        return PaymentProvider::None;
    };
    if (name == "gateway") return PaymentProvider::Gateway;
    if (name == "local") {
        if (onLoopback || payment.allowLocalOffLoopback) return PaymentProvider::Local;
        return none("the local payment provider is refused off loopback");
    }
    return none(name.empty() ? "no payment provider is configured" : "the payment provider is not known");
}

// Without a configured page key a random one is made for this object. Forms shown before a restart
// are then refused after it, and a form from one replica is refused by another.
PaymentPages::PaymentPages(ServiceParts& parts)
    : parts_(parts), pageKey_(parts.secrets.pageKey.empty() ? crypto::randomHex(32) : parts.secrets.pageKey) {}

// The prefix keeps these tokens apart from others made with the same key. action spells out the
// same scope itself, so the two must be changed together.
std::string PaymentPages::pageToken(const std::string& orderId) const {
    return formToken(pageKey_, "payment-page:" + orderId);
}

HttpReply PaymentPages::page(const HttpRequest& req) {
    bool bad = false;
    std::string id = queryParam(req.target, "order_id", bad);
    if (bad || id.empty() || id.size() > 64) return message(400, "This payment link is not valid.");
    auto o = parts_.store.order(id);
    if (!o) return message(404, "This order does not exist.");
    // A settled order is shown before the provider is looked at, so its link still works when
    // payments are switched off, and it offers no buttons.
    if (o->status != OrderStatus::Open)
        return orderPage(*o, o->status == OrderStatus::Paid ? "This order is paid. You can go back to the game."
                                                            : "This order was cancelled.");
    // One snapshot serves the rest of the request, so the provider and the gateway's addresses
    // come from the same configuration.
    auto snap = parts_.config.snapshot();
    const json& cfg = *snap.root;
    PaymentProvider provider = paymentProvider(cfg, parts_.onLoopback);
    if (provider == PaymentProvider::None)
        return orderPage(*o, "Payments are not available at the moment. Please try again later.");
    std::string token = pageToken(o->id);
    // Rendered first because both provider branches place this form inside their own fragment.
    std::string cancel = renderTemplate("payment-cancel.html", {{"order_id", o->id}, {"token", token}});
    std::string actions;
    if (provider == PaymentProvider::Gateway) {
        const auto payment = PaymentSettings::from(cfg);
        // File names are appended to the base without a slash in between, so the setting has to
        // end in one.
        const std::string& base = payment.publicBaseUrl;
        // The amount is signed together with the order id, as A1|500 for 500 coins on order A1, so
        // neither can change without the signature failing. callback later expects the amount back
        // in this same form.
        std::string amount = std::to_string(o->coin);
        actions = renderTemplate("payment-gateway.html",
                                 {{"gateway_url", payment.gatewayUrl},
                                  {"order_id", o->id},
                                  {"coins", amount},
                                  {"callback_url", base + "payment_callback.php"},
                                  {"return_url", base + "app_payment.php?order_id=" + o->id},
                                  {"signature", crypto::hmacSha256Hex(gatewaySecret(payment), o->id + "|" + amount)},
                                  {"cancel", cancel}});
    } else {
        // The local form needs the token as well as the cancel form, since action demands it for
        // both buttons.
        actions = renderTemplate("payment-local.html", {{"order_id", o->id}, {"token", token}, {"cancel", cancel}});
    }
    return orderPage(*o, "Add " + std::to_string(o->coin) + " coins to your wallet.", actions);
}

HttpReply PaymentPages::action(const HttpRequest& req) {
    std::string err;
    auto form = Form::parse(req.body, err);
    if (!form) return message(400, err);
    std::string id = form->value("order_id");
    std::string act = form->value("action");
    // An empty or overlong id never reaches the store and gets the same 404 as an unknown order.
    auto o = id.empty() || id.size() > 64 ? std::nullopt : parts_.store.order(id);
    if (!o) return message(404, "This order does not exist.");
    // The order id is part of the scope, so a token from one order's page does not fit another
    // order.
    if (!formTokenMatches(pageKey_, "payment-page:" + id, form->value("token")))
        return message(403, "This payment form is not valid. Open the payment page again from the game.");
    std::int64_t now = parts_.clock.now();
    if (act == "pay") {
        auto snap = parts_.config.snapshot();
        // The provider is worked out again here because the configuration may have changed since
        // the page was shown, and Pay may complete an order only under the local provider.
        PaymentProvider provider = paymentProvider(*snap.root, parts_.onLoopback);
        if (provider == PaymentProvider::Gateway) return message(403, "Pay through the payment gateway.");
        if (provider != PaymentProvider::Local)
            return message(403, "Payments are not available at the moment. Please try again later.");
        // The result only decides whether a line is logged; any other outcome goes on to show the
        // stored state. "local" stands where callback passes the gateway's transaction id.
        auto r = parts_.store.completeOrder(id, "local", now);
        if (r == OrderChange::Done) spdlog::info("payment order of user {} paid ({} coins)", o->userId, o->coin);
    } else if (act == "cancel") {
        parts_.store.cancelOrder(id, now);
    } else {
        return message(400, "Unknown action.");
    }
    // The reply follows the stored state and not the button pressed: Cancel on an order that reads
    // back as paid says that the payment is complete.
    auto after = parts_.store.order(id);
    return orderPage(*after, after->status == OrderStatus::Paid ? "Payment complete. You can go back to the game."
                                                                : "This order was cancelled.");
}

HttpReply PaymentPages::callback(const HttpRequest& req) {
    std::string err;
    auto form = Form::parse(req.body, err);
    if (!form) return jsonReply(400, notOk(err));
    auto snap = parts_.config.snapshot();
    const json& cfg = *snap.root;
    if (paymentProvider(cfg, parts_.onLoopback) != PaymentProvider::Gateway) return jsonReply(404, notOk("Not found."));
    std::string secret = gatewaySecret(PaymentSettings::from(cfg));
    // Anyone could compute a signature made with an empty key, so the callback stops here before
    // comparing one.
    if (secret.empty()) return jsonReply(503, notOk("The payment gateway is not configured."));
    std::string id = form->value("order_id"), status = form->value("status"), txn = form->value("txn_id"),
                amount = form->value("amount");
    // The fields are joined in a fixed order, as in A1|success|T9|500, and the gateway has to sign
    // exactly that text. The check comes before the order lookup, so an unsigned post cannot find
    // out which orders exist.
    std::string expected = crypto::hmacSha256Hex(secret, id + "|" + status + "|" + txn + "|" + amount);
    if (!crypto::constantTimeEquals(expected, form->value("signature"))) return jsonReply(403, notOk("Bad signature."));
    auto o = parts_.store.order(id);
    if (!o) return jsonReply(404, notOk("Unknown order."));
    // The amounts are compared as text: for 500 coins only "500" passes, while "500.00" and "0500"
    // are refused.
    if (std::to_string(o->coin) != amount) return jsonReply(400, notOk("The amount does not match the order."));
    if (status != "success" && status != "failed") return jsonReply(400, notOk("Unknown status."));
    std::int64_t now = parts_.clock.now();
    // The gateway is the truth about money: its success pays an order even after Cancel on the page.
    OrderChange r = status == "success" ? parts_.store.completeOrder(id, txn, now, true)
                                        : parts_.store.cancelOrder(id, now, OrderCloser::Gateway);
    if (r == OrderChange::Done && status == "success")
        spdlog::info("payment order of user {} paid through the gateway ({} coins)", o->userId, o->coin);
    // The order was found above, so this covers one that is gone by the time of the change. Other
    // results are answered with 200 and the stored state, even when this call changed nothing.
    if (r == OrderChange::NotFound) return jsonReply(404, notOk("Unknown order."));
    auto after = parts_.store.order(id);
    return jsonReply(200, ok("", json{{"order_id", id}, {"state", stateText(after->status)}}));
}

} // namespace talvine::backend
