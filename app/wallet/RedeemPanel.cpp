#include "wallet/RedeemPanel.h"

#include <cctype>
#include <climits>
#include <optional>

#include "core/BackendReply.h"
#include "core/GameManager.h"
#include "core/MessageBox.h"
#include "core/RequestChannel.h"
#include "core/Texts.h"
#include "platform/engine/Engine.h"
#include "protocol/Actions.h"
#include "wallet/ServerText.h"
#include "wallet/ShownLine.h"

namespace talvine::wallet {

namespace texts = core::texts;

namespace {
// The amount as typed, read as a whole number: digits with an optional sign, blanks around them
// allowed. More digits than fit are still a whole number, one larger than any balance.
std::optional<long long> wholeAmount(const std::string& typed) {
    std::size_t begin = typed.find_first_not_of(' ');
    std::size_t end = typed.find_last_not_of(' ');
    if (begin == std::string::npos) return std::nullopt;
    std::string_view s(typed.data() + begin, end - begin + 1);
    bool negative = false;
    if (s.front() == '-' || s.front() == '+') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    long long value = 0;
    for (const char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        value = value > (LLONG_MAX - 9) / 10 ? LLONG_MAX : value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

} // namespace

void RedeemPanel::onEnable() {
    PaymentType = 1;
    const core::GameManager& gm = *core::GameManager::getInstance();
    if (Deposit_balance) Deposit_balance->text = texts::addCash::depositedCoins(gm.match().CurrentUser->DepositCoin);
    if (myCoin) myCoin->text = texts::addCash::withdrawableCoins(gm.match().CurrentUser->Coin);
    if (CoinNote) CoinNote->text = serverText("COIN_TO_RUPEE");
    hint("");
    // A request sent before the panel was closed still holds the button until it is answered.
    setWaiting(waiting_);
    if (waiting_) patience_ = invoke(kPatienceSeconds, [this] { giveUpWaiting(); });
}

void RedeemPanel::SelectOption(int index) {
    PaymentType = index;
}

// Tests only that something was typed; the characters themselves are not looked at.
bool RedeemPanel::validatePaytm() const {
    return Number && !Number->text().empty();
}

void RedeemPanel::sendRequest() {
    if (waiting_ || !Amount || !Number) return;
    hint("");
    const core::GameManager& gm = *core::GameManager::getInstance();
    const auto amount = wholeAmount(Amount->text());
    if (!amount) {
        hint(texts::withdraw::WholeCoins);
        return;
    }
    if (gm.match().CurrentUser->Coin < *amount) {
        service<core::MessageBox>().showMessage(texts::common::Error, texts::withdraw::NotEnough);
        return;
    }
    if (*amount < gm.config().MinimumCoinLimit) {
        service<core::MessageBox>().showMessage(texts::common::Error,
                                                texts::withdraw::minimum(gm.config().MinimumCoinLimit));
        return;
    }
    if (!validatePaytm()) {
        hint(texts::withdraw::EnterNumber);
        return;
    }
    service<core::RequestChannel>().startRequest(
        {{std::string(protocol::field::Tag), std::string(protocol::action::Account)},
         {"transfer_type", std::to_string(PaymentType)},
         {"user_id", std::to_string(gm.match().CurrentUser->ID)},
         {"mobile", Number->text()},
         {"amount", Amount->text()}},
        {*this, [this](bool e, std::string r) { ServerRequest(e, r); }});
    setWaiting(true);
    patience_ = invoke(kPatienceSeconds, [this] { giveUpWaiting(); });
}

void RedeemPanel::ServerRequest(bool success, const std::string& body) {
    setWaiting(false);
    const auto reply = core::reply::read(success, body);
    if (!reply) return; // a transport failure is the channel's to handle
    core::GameManager::getInstance()->RefreshGameServer();
    std::string message;
    try {
        message = core::reply::message(*reply);
    } catch (const std::invalid_argument&) {
    }
    if (core::reply::ok(*reply)) {
        service<core::MessageBox>().showMessage(texts::common::Success, message);
        closeAction();
    } else {
        // A refusal whose reply gives no readable reason still says it was refused.
        service<core::MessageBox>().showMessage(texts::common::Error,
                                                message.empty() ? texts::withdraw::Refused : message);
    }
}

void RedeemPanel::giveUpWaiting() {
    patience_ = 0; // this timer has fired
    setWaiting(false);
    // The request may still have gone through: the balances and the history will tell.
    core::GameManager::getInstance()->RefreshGameServer();
    service<core::MessageBox>().showMessage(texts::common::Error, texts::withdraw::NoAnswer);
}

void RedeemPanel::setWaiting(bool waiting) {
    waiting_ = waiting;
    if (patience_) cancelInvoke(patience_);
    patience_ = 0;
    if (withdrawButton) withdrawButton->interactable = !waiting;
    if (loading) loading->setActive(waiting);
}

void RedeemPanel::hint(const std::string& text) {
    showLine(Hint, text);
}

void RedeemPanel::closeAction() {
    gameObject().setActive(false);
}

} // namespace talvine::wallet
