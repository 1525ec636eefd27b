// The wallet actions of the form API: payment orders, withdrawals, histories, video rewards.
#include <algorithm>
#include <cctype>

#include <spdlog/spdlog.h>

#include "backend/FormApi.h"
#include "backend/FormContext.h"
#include "backend/PaymentPages.h"
#include "backend/Replies.h"
#include "backend/StoreRules.h"
#include "backend/Values.h"
#include "common/ConfigStore.h"
#include "common/Crypto.h"
#include "common/Form.h"
#include "common/ServerClock.h"
#include "protocol/Actions.h"

namespace talvine::backend {

using nlohmann::json;
using server::Form;
namespace crypto = server::crypto;

namespace {

std::string orderId() {
    // Eight random bytes make 16 hex digits, so an id is 18 characters long with its prefix.
    std::string hex = crypto::randomHex(8);
    std::transform(hex.begin(), hex.end(), hex.begin(), [](unsigned char c) { return std::toupper(c); });
    return "TV" + hex;
}

// The histories give a state as its stored number, which the app reads.
std::string statusText(OrderStatus s) {
    return std::to_string(rules::stored(s));
}
std::string statusText(WithdrawalStatus s) {
    return std::to_string(rules::stored(s));
}

// A closed order's "result" in the payment history: the player cancelled it, or the gateway failed it.
std::string closedResult(const PaymentRow& p) {
    if (p.status != OrderStatus::Closed) return "";
    // Any closer other than the page counts as a failure.
    return p.closedBy == rules::closedBy(OrderCloser::Page) ? "cancelled" : "failed";
}

int historyLimit(const json& cfg) {
    return WalletSettings::from(cfg).historyLimit;
}

// The request's key ("request_key", none when absent) with what the request asks; nullopt when the key
// is not one the app makes.
std::optional<RequestKey> requestKey(const Form& f, std::int64_t now, std::string fingerprint) {
    const std::string key = f.value(protocol::field::RequestKey);
    // The cast to unsigned char matters: isalnum is undefined for the negative values a plain char
    // can hold.
    const bool readable = key.size() >= 16 && key.size() <= 64 && std::all_of(key.begin(), key.end(), [](char c) {
                              return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
                          });
    // An absent key is not refused. It goes on as an empty key, and only a key that was sent and
    // breaks the rules ends in nullopt.
    if (!key.empty() && !readable) return std::nullopt;
    // The last field is the moment kRequestKeySeconds before now, not the time of the request
    // itself.
    return RequestKey{key, std::move(fingerprint), now - rules::kRequestKeySeconds};
}

constexpr const char* kUnreadableKey = "The request key is not valid.";

} // namespace

// The provider, the amount and the request key are checked in that order, and an order is created
// only when all three pass. The reason for a missing provider goes to the log, while the player
// gets a general message.
FormApi::Answer FormApi::makePaymentRequest(const Form& f, Context& ctx) {
    const json& cfg = ctx.cfg();
    std::string why;
    PaymentProvider provider = paymentProvider(cfg, parts_.onLoopback, &why);
    if (provider == PaymentProvider::None) {
        spdlog::warn("MAKE_PAYMENT_REQUEST refused: {}", why);
        return notOk("Adding cash is not available at the moment. Please try again later.");
    }
    const auto wallet = WalletSettings::from(cfg);
    const std::int64_t minCoin = wallet.minDeposit, maxCoin = wallet.maxDeposit;
    auto coin = wholeNumber(f.value("coin"));
    if (!coin || *coin < minCoin || *coin > maxCoin)
        return notOk("The amount must be a whole number of coins from " + std::to_string(minCoin) + " to " +
                     std::to_string(maxCoin) + ".");
    // The fingerprint is built from the parsed number, not the typed text, so "500" and " 0500 "
    // both end in "|500" and count as the same request.
    auto key = requestKey(f, ctx.now, std::string(protocol::action::MakePaymentRequest) + "|" + std::to_string(*coin));
    if (!key) return notOk(kUnreadableKey);
    // The reply and the log use the id that createOrder returns, not the one generated for the
    // call.
    std::string id = parts_.store.createOrder(orderId(), ctx.user->id, *coin,
                                              provider == PaymentProvider::Local ? "local" : "gateway", ctx.now, *key);
    // The order id opens the payment page: it stays out of the log below debug level.
    spdlog::info("payment order opened for user {} ({} coins)", ctx.user->id, *coin);
    spdlog::debug("payment order {} is user {}'s", id, ctx.user->id);
    return ok("Your payment order is ready.", json{{"order_id", id}, {"coin", *coin}});
}

FormApi::Answer FormApi::account(const Form& f, Context& ctx) {
    const json& cfg = ctx.cfg();
    auto type = wholeNumber(f.value("transfer_type"));
    // The range also makes the later cast to int lossless.
    if (!type || *type < 1 || *type > 9) return notOk("Choose how you want to be paid.");
    auto amount = wholeNumber(f.value("amount"));
    // wholeNumber refuses a minus sign, so this comparison in effect catches zero.
    if (!amount || *amount <= 0) return notOk("Enter the amount as a whole number of coins.");
    std::string mobile = trim(f.value("mobile"));
    if (!isMobile(mobile)) return notOk("Enter the 10-digit mobile number of your wallet.");
    // The same smallest withdrawal the app is told and checks first.
    const std::int64_t minimum = GameConstraintSettings::from(cfg).minimumCoinLimit;
    if (*amount < minimum)
        return notOk("The least you can withdraw is " + std::to_string(minimum) +
                     (minimum == 1 ? " coin." : " coins."));
    if (*amount > WalletSettings::from(cfg).maxWithdrawal) return notOk("This amount is above the limit.");
    // All three values of the request are in the fingerprint: type 2 and 500 coins give the action
    // followed by "|2|500|" and the trimmed mobile number. The same key sent with another amount
    // or number therefore carries a different fingerprint.
    auto key = requestKey(f, ctx.now,
                          std::string(protocol::action::Account) + "|" + std::to_string(*type) + "|" +
                              std::to_string(*amount) + "|" + mobile);
    if (!key) return notOk(kUnreadableKey);
    // The balance is not looked at here. The store decides, and an empty result is reported as too
    // few coins.
    auto id = parts_.store.requestWithdrawal(ctx.user->id, *amount, mobile, static_cast<int>(*type), ctx.now, *key);
    if (!id) return notOk("You do not have enough coins to withdraw.");
    spdlog::info("withdrawal {} requested by user {} ({} coins)", *id, ctx.user->id, *amount);
    return ok("Your withdrawal request has been received. The money will reach your wallet soon.",
              json{{"id", *id}, {"amount", *amount}});
}

FormApi::Answer FormApi::paymentHistory(const Form&, Context& ctx) {
    // Starting from json::array() makes an empty history go out as [], where a default json value
    // would be null.
    json list = json::array();
    // Each row becomes an object because its braces hold only pairs that begin with a string. The
    // amounts are sent as text, not as JSON numbers.
    for (const auto& p : parts_.store.payments(ctx.user->id, historyLimit(ctx.cfg())))
        list.push_back({{"request_id", p.orderId},
                        {"payed_amount", std::to_string(p.coin)},
                        {"payment_date", server::formatUtc(p.date)},
                        {"status", statusText(p.status)},
                        {"result", closedResult(p)}});
    return ok("", list);
}

FormApi::Answer FormApi::redeemHistory(const Form&, Context& ctx) {
    json list = json::array();
    for (const auto& w : parts_.store.withdrawalsOf(ctx.user->id, historyLimit(ctx.cfg())))
        list.push_back({{"id", std::to_string(w.id)},
                        {"amount", std::to_string(w.amount)},
                        {"date", server::formatUtc(w.createdAt)},
                        {"status", statusText(w.status)},
                        {"mobile_number", w.mobile},
                        {"transfer_type", std::to_string(w.transferType)}});
    return ok("", list);
}

FormApi::Answer FormApi::gameHistory(const Form&, Context& ctx) {
    json list = json::array();
    for (const auto& g : parts_.store.gamesOf(ctx.user->id, historyLimit(ctx.cfg()))) {
        // The players are gathered in an array of their own and then dumped into the "player"
        // field as text, so a reader has to parse that field a second time. The winner is an empty
        // string unless the game's status is "won".
        json players = json::array();
        for (const auto& p : g.players) players.push_back({{"PLAYER", std::to_string(p.userId)}, {"NAME", p.name}});
        list.push_back({{"room_id", g.roomId},
                        {"game_id", g.gameId},
                        {"date", server::formatUtc(g.date)},
                        {"player", players.dump()},
                        {"winner_player", g.status == "won" ? std::to_string(g.winnerId) : std::string()},
                        {"winning_amount", std::to_string(g.winningAmount)},
                        {"join_fee", std::to_string(g.stake)},
                        {"result", g.status}});
    }
    return ok("", list);
}

FormApi::Answer FormApi::videoReward(const Form& f, Context& ctx) {
    const auto wallet = WalletSettings::from(ctx.cfg());
    const int cap = wallet.videoRewardDailyCap;
    // Only the exact text "coin" selects the other account; any other setting pays into the
    // deposit.
    const bool toDeposit = wallet.videoRewardAccount != "coin";
    // A reward of zero or less is the off switch, tested before the store is asked for anything.
    if (wallet.videoRewardCoins <= 0) return notOk("Video rewards are switched off.");
    // The request carries no values of its own, so the action alone is the fingerprint.
    auto key = requestKey(f, ctx.now, std::string(protocol::action::VideoReward));
    if (!key) return notOk(kUnreadableKey);
    // Rounds down to midnight UTC: for now = 1000000000 the remainder is 6400 and the day starts
    // at 999993600.
    std::int64_t dayStart = ctx.now - (ctx.now % 86400);
    // The store applies the daily cap, and an empty result means it is reached. The reply names
    // the amount the store returned, not the configured one.
    auto amount =
        parts_.store.grantVideoReward(ctx.user->id, wallet.videoRewardCoins, toDeposit, dayStart, cap, ctx.now, *key);
    if (!amount) return notOk("You have reached today's limit of video rewards.");
    return ok("You earned " + std::to_string(*amount) + " coins.", json{{"coin", *amount}});
}

} // namespace talvine::backend
