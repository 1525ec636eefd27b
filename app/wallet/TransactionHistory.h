#pragma once
// The history panel: payments, withdrawals and games, one tab each. A tab's list is fetched the
// first time the tab is opened while the panel is shown and redrawn from the kept copy after that;
// every showing starts again from the payments tab with nothing kept. While a fetch is under way
// the loading indicator shows and the tabs cannot be switched. A fetch that fails leaves the list
// as it was, with the tab it belongs to marked, and says the fetch failed.
#include <array>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/resources/Sprite.h"
#include "platform/ui/Text.h"

namespace talvine::wallet {

class TransactionHistory : public engine::Component {
public:
    // How long a fetch may take before the panel stops waiting and lets the tab be chosen again.
    static constexpr double kPatienceSeconds = 20;

    engine::GameObject* Container = nullptr; // the list; rows are its children
    nlohmann::json PaymentHistory = nlohmann::json::array();
    nlohmann::json RedeemHisotry = nlohmann::json::array();
    nlohmann::json GameHistory = nlohmann::json::array();
    int ButtonCounter = 0; // 0 payments, 1 withdrawals, 2 games
    engine::GameObject* loading = nullptr;
    engine::Template PaymentCellSample; // row templates: a root carrying the cell, its look in child 0
    engine::Template RedeemCellSample;
    engine::Template GameCellSample;
    // The tab buttons (their pictures and caption colours show which is current), the line in the
    // list's place when it has nothing to show (an empty history, records that could not be read, no
    // answer), and the strip over a list that stays because a fetch failed (its text in "Text").
    std::array<engine::GameObject*, 3> tabs{};
    resources::Sprite currentTab;
    resources::Sprite otherTab;
    engine::Color currentCaption = engine::Color::rgb(0xffffff);
    engine::Color otherCaption = engine::Color::rgb(0xffffff);
    ui::Text* Notice = nullptr;
    engine::GameObject* Problem = nullptr;

    void changeHistoryView(int counter);
    void LoadView();
    void LoadFormServer();
    std::string getTag() const;
    void ServerRequest(bool success, const std::string& reply);
    void updateCell();
    void LoadPaymentCell();
    void LoadRedeemCell();
    void LoadGameHistoryCell();
    void back();

    bool isLoading() const { return loading && loading->activeSelf(); }

    void onEnable() override;
    void onDisable() override;

private:
    nlohmann::json& kept();
    void showTabs();
    void setLoading(bool on);
    void notice(const std::string& text);
    void problem(const std::string& text);
    // A fetch that brought no list: the list shown stays, and the panel says why.
    void fetchFailed(const std::string& why);
    // Draws one row per record through fill; a record fill cannot read leaves no row and is counted.
    template <class Cell, class Fill>
    void drawRows(const nlohmann::json& records, const engine::Template& sample, Fill fill);
    std::uint64_t asked_ = 0; // the fetch whose reply is awaited; anything else is stale
    int shownTab_ = -1;       // the tab whose rows the list holds; -1 before the first is drawn
    engine::TimerId patience_ = 0;
    std::size_t unreadable_ = 0;
};

} // namespace talvine::wallet
