/*
 * Runs the history panel around ButtonCounter, which selects the request tag, the kept list and
 * the row type. LoadView either redraws the kept list or sends a request; a reply passes through
 * ServerRequest into that list, and updateCell then rebuilds the rows. A failed or unanswered
 * fetch ends in fetchFailed instead. The number in asked_ ties each reply to its request, so a
 * reply that comes after a timeout or after the panel was hidden is dropped.
 */
#include "wallet/TransactionHistory.h"

#include <algorithm>
#include <exception>

#include "core/BackendReply.h"
#include "core/GameManager.h"
#include "core/RequestChannel.h"
#include "core/Texts.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "protocol/Actions.h"
#include "wallet/GameCell.h"
#include "wallet/HistoryScroll.h"
#include "wallet/PaymentCell.h"
#include "wallet/RedeemCell.h"
#include "wallet/ShownLine.h"

namespace talvine::wallet {

namespace texts = core::texts;

namespace {
const char* const kEmpty[] = {texts::history::NoPayments, texts::history::NoWithdrawals, texts::history::NoGames};

int userId() {
    return core::GameManager::getInstance()->match().CurrentUser->ID;
}
} // namespace

// The lists are emptied before LoadView because an empty list is what makes it fetch.
void TransactionHistory::onEnable() {
    ButtonCounter = 0;
    PaymentHistory = nlohmann::json::array();
    RedeemHisotry = nlohmann::json::array();
    GameHistory = nlohmann::json::array();
    LoadView();
}

void TransactionHistory::onDisable() {
    ++asked_; // a reply still under way belongs to this showing only
    patience_ = 0;
    setLoading(false);
}

void TransactionHistory::changeHistoryView(int counter) {
    // ButtonCounter must not move during a fetch: ServerRequest stores the reply in whichever list
    // it selects at that moment.
    if (isLoading()) return;
    ButtonCounter = counter;
    LoadView();
}

nlohmann::json& TransactionHistory::kept() {
    return ButtonCounter == 1 ? RedeemHisotry : ButtonCounter == 2 ? GameHistory : PaymentHistory;
}

std::string TransactionHistory::getTag() const {
    switch (ButtonCounter) {
    case 0:
        return std::string(protocol::action::PaymentHistory);
    case 1:
        return std::string(protocol::action::RedeemHistory);
    case 2:
        return std::string(protocol::action::GameHistory);
    default:
        return "";
    }
}

void TransactionHistory::showTabs() {
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        if (!tabs[i]) continue;
        const bool current = static_cast<int>(i) == ButtonCounter;
        if (auto* picture = tabs[i]->getComponent<ui::Image>()) picture->setSprite(current ? currentTab : otherTab);
        if (engine::GameObject* label = tabs[i]->find("Text"))
            if (auto* caption = label->getComponent<ui::Text>())
                caption->color = current ? currentCaption : otherCaption;
    }
}

void TransactionHistory::LoadView() {
    if (getTag().empty()) return;
    showTabs();
    setLoading(true);
    // An empty history looks the same as one not yet fetched, so it is asked for again each time
    // its tab is opened.
    if (kept().empty() || !kept().is_array())
        LoadFormServer();
    else
        updateCell();
}

void TransactionHistory::LoadFormServer() {
    // The list shown stays until the reply replaces it: a failed fetch leaves it in place.
    notice("");
    problem("");
    // The callback keeps its own copy of the number. If request 1 times out, asked_ becomes 2 and
    // a late reply carrying 1 no longer matches.
    const std::uint64_t ticket = ++asked_;
    service<core::RequestChannel>().startRequest(
        {{std::string(protocol::field::Tag), getTag()}, {"user_id", std::to_string(userId())}},
        {*this, [this, ticket](bool e, std::string r) {
             if (ticket == asked_) ServerRequest(e, r);
         }});
    if (patience_) cancelInvoke(patience_);
    patience_ = invoke(kPatienceSeconds, [this] {
        patience_ = 0;
        // Gives up on the reply before reporting the failure, so it cannot replace the list
        // afterwards.
        ++asked_;
        fetchFailed(texts::history::NoAnswer);
    });
}

void TransactionHistory::ServerRequest(bool success, const std::string& body) {
    // Stops the timer first, or an answered fetch would later be reported as unanswered.
    if (patience_) cancelInvoke(patience_);
    patience_ = 0;
    const auto reply = core::reply::read(success, body);
    if (!reply) {
        fetchFailed(texts::history::NotLoaded);
        return;
    }
    const auto data = reply->find("data");
    // A reply whose "data" is absent or not an array counts as an empty history, not as a failed
    // fetch.
    kept() = data != reply->end() && data->is_array() ? *data : nlohmann::json::array();
    updateCell();
}

void TransactionHistory::fetchFailed(const std::string& why) {
    setLoading(false);
    // Rows already marked destroyed can still be among the children and must not count as a list
    // on show.
    const bool rowsShown = Container && std::any_of(Container->children().begin(), Container->children().end(),
                                                    [](const auto& row) { return !row->destroyed(); });
    if (!rowsShown || shownTab_ < 0) {
        notice(why);
        return;
    }
    // The rows stay, so the tab they belong to is the one marked.
    ButtonCounter = shownTab_;
    showTabs();
    // After why a fetch failed, when the rows of an earlier one stay on the list.
    problem(why + " " + texts::history::ListKept);
}

void TransactionHistory::updateCell() {
    if (Container) {
        Container->destroyChildren();
        if (auto* scroll = Container->getComponent<HistoryScroll>()) scroll->toTop();
    }
    problem("");
    // Recorded only here, where the rows are replaced, so that fetchFailed can return to the tab
    // they came from.
    shownTab_ = ButtonCounter;
    unreadable_ = 0;
    switch (ButtonCounter) {
    case 0:
        LoadPaymentCell();
        break;
    case 1:
        LoadRedeemCell();
        break;
    case 2:
        LoadGameHistoryCell();
        break;
    default:
        break;
    }
    // Unreadable records are reported ahead of the empty case: with five records of which two
    // fail, three rows show along with a notice counting two.
    if (unreadable_)
        notice(texts::history::unreadable(unreadable_));
    else if (kept().empty())
        notice(kEmpty[ButtonCounter]);
    else
        notice("");
    setLoading(false);
}

// The row is created before its record is read, because fill writes into the cell on the new
// object. UpdateCell throws for a bad record, and the handler then removes the row and goes on
// with the next one.
template <class Cell, class Fill>
void TransactionHistory::drawRows(const nlohmann::json& records, const engine::Template& sample, Fill fill) {
    if (!Container || !sample) return;
    for (const auto& record : records) {
        engine::GameObject& row = engine::instantiate(sample, *Container, "Row");
        row.scale = {1, 1};
        row.position = {0, 0}; // the list places it
        Cell* cell = row.getComponent<Cell>();
        try {
            // Caught just below like a bad record, so a template lacking its cell leaves no rows
            // and counts every record as unreadable.
            if (!cell) throw std::logic_error("a row template without its cell");
            fill(*cell, record);
        } catch (const std::exception&) {
            // An unreadable record leaves no half-filled row behind; the rest still show.
            row.destroyImmediate();
            ++unreadable_;
        }
    }
    if (unreadable_) log::warning("History records that couldn't be read were left out");
}

void TransactionHistory::LoadPaymentCell() {
    drawRows<PaymentCell>(PaymentHistory, PaymentCellSample,
                          [](PaymentCell& cell, const nlohmann::json& record) { cell.UpdateCell(record); });
}

void TransactionHistory::LoadRedeemCell() {
    drawRows<RedeemCell>(RedeemHisotry, RedeemCellSample,
                         [](RedeemCell& cell, const nlohmann::json& record) { cell.UpdateCell(record); });
}

void TransactionHistory::LoadGameHistoryCell() {
    const int id = userId();
    drawRows<GameCell>(GameHistory, GameCellSample,
                       [id](GameCell& cell, const nlohmann::json& record) { cell.UpdateCell(record, id); });
}

// Both outcomes of a fetch, updateCell and fetchFailed, must end up here with false, or the tabs
// would stay disabled.
void TransactionHistory::setLoading(bool on) {
    if (loading) loading->setActive(on);
    for (engine::GameObject* tab : tabs)
        if (tab)
            if (auto* button = tab->getComponent<ui::Button>()) button->interactable = !on;
}

void TransactionHistory::notice(const std::string& text) {
    showLine(Notice, text);
}

// An empty text hides the whole strip, which is how callers clear it.
void TransactionHistory::problem(const std::string& text) {
    if (!Problem) return;
    if (engine::GameObject* line = Problem->find("Text"))
        if (auto* t = line->getComponent<ui::Text>()) t->text = text;
    Problem->setActive(!text.empty());
}

void TransactionHistory::back() {
    gameObject().setActive(false);
}

} // namespace talvine::wallet
