/*
 * Shows the player's two coin balances and starts a deposit. A tap on a coin button sends a
 * payment request over the request channel; the reply comes back to getResponse, which either
 * shows the refusal or builds the payment page's address from the order id and opens it in the
 * browser. The texts are refilled when the panel is shown and when user verification finishes. The
 * current user must exist by then, as its pointer is used without a check.
 */
#include "wallet/AddCash.h"

#include <stdexcept>

#include "core/BackendReply.h"
#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "core/MessageBox.h"
#include "core/RequestChannel.h"
#include "core/Texts.h"
#include "platform/browser/Browser.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/settings/Settings.h"
#include "protocol/Actions.h"
#include "wallet/PaymentLink.h"
#include "wallet/ServerText.h"

namespace talvine::wallet {

namespace texts = core::texts;

namespace {

std::string refusalReason(const nlohmann::json& reply) {
    return core::reply::message(reply);
}
} // namespace

// Fills the texts at each showing, so a balance that changed while the panel was hidden is picked
// up. The subscription covers later changes while it stays open.
void AddCash::onEnable() {
    showTexts();
    subscribeUntilHidden(core::BoardDelegate::onUserVerificationDone, &AddCash::onUserVerificationDone);
}

// The event's own values are ignored; the balances are read again from the current user.
void AddCash::onUserVerificationDone(std::string, bool) {
    showTexts();
}

// Each label is optional and skipped when unset. The balances come from the user's data, the
// descriptions from texts looked up by key.
void AddCash::showTexts() {
    const core::UserController& user = *core::GameManager::getInstance()->match().CurrentUser;
    if (myCoin) myCoin->text = texts::addCash::withdrawableCoins(user.Coin);
    if (Deposit_Coin) Deposit_Coin->text = texts::addCash::depositedCoins(user.DepositCoin);
    if (CoinDes) CoinDes->text = serverText("WITHDRAW_COIN");
    if (DepositDes) DepositDes->text = serverText("DEPOSIT_COIN");
}

// The tapped button's object name is sent as the coin amount, so renaming a button changes what is
// asked for. The name goes out as it is, without a check that it is a number.
void AddCash::addCoin(const engine::GameObject& button) {
    service<core::RequestChannel>().startRequest(
        {{std::string(protocol::field::Tag), std::string(protocol::action::MakePaymentRequest)},
         {"user_id", std::to_string(core::GameManager::getInstance()->match().CurrentUser->ID)},
         {"coin", button.name()}},
        {*this, [this](bool success, std::string reply) { getResponse(success, reply); }});
}

void AddCash::getResponse(bool success, const std::string& body) {
    const auto reply = core::reply::read(success, body);
    if (!reply) return; // a transport failure is the channel's to handle
    // Reading the reply can throw, for instance when "data" is absent, and the catch below turns
    // that into a log line so it doesn't leave the callback.
    try {
        if (!core::reply::ok(*reply)) {
            // A refused deposit says why, so the button never seems dead.
            const std::string why = refusalReason(*reply);
            // A refusal whose reply gives no readable reason still says it was refused.
            service<core::MessageBox>().showMessage(texts::common::Error, why.empty() ? texts::addCash::Refused : why);
            // Stops here, as a refusal carries no order to open.
            return;
        }
        const std::string orderId = core::reply::text(reply->at("data"), "order_id");
        // An empty id takes the same way out as an unreadable reply, so no payment page is opened
        // without an order.
        if (orderId.empty()) throw std::invalid_argument("no order id");
        const std::string url = paymentPageUrl(settings::Settings::current().backendUrl, orderId);
        if (!service<browser::Browser>().openUrl(url)) log::warning("The payment page's address is not a web link");
    } catch (const std::exception&) {
        log::warning("The payment order in the backend's reply couldn't be read");
    }
}

// Opens the withdrawal panel, if one is set, in place of this one. This panel closes either way.
void AddCash::withdrawAction() {
    if (RedeemPanel) RedeemPanel->setActive(true);
    gameObject().setActive(false);
}

void AddCash::closepanel() {
    gameObject().setActive(false);
}

} // namespace talvine::wallet
