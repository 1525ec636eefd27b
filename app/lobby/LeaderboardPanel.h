#pragma once
// The leaderboard: the best ratings and the week's coins won, one tab each, fetched a page of rows at a
// time ("LEADERBOARD"), the next page once the list is scrolled to its end. The player's own place is
// pinned under the list. Every showing starts again on the rating tab. While the first page of a tab
// comes the list shows the loading icon; a fetch that fails (or goes unanswered) leaves the rows shown
// so far and puts up a strip that says so, with a retry.
#include <array>
#include <cstdint>
#include <string>

#include "core/PatientRequest.h"
#include "core/Texts.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/resources/Sprite.h"

namespace talvine::ui {
class Button;
class Text;
class VerticalList;
} // namespace talvine::ui

namespace talvine::lobby {

class LeaderboardPanel : public engine::Component {
public:
    static constexpr double kPatienceSeconds = 20;
    // The boards as the wire names them, in the order of the tabs.
    static constexpr std::array<const char*, 2> Boards = {"rating", "week"};
    // More pages than this are not asked for, whatever a reply says.
    static constexpr int MaxPages = 500;

    engine::GameObject* Container = nullptr; // the list (a ui::VerticalList); rows are its children
    engine::Template RowSample;              // a root carrying the LeaderboardRow, its look in child 0
    std::array<engine::GameObject*, 2> tabs{};
    resources::Sprite currentTab;
    resources::Sprite otherTab;
    engine::Color currentCaption = engine::Color::rgb(0xffffff);
    engine::Color otherCaption = engine::Color::rgb(0xffffff);
    engine::GameObject* loading = nullptr;
    ui::Text* Notice = nullptr;            // in the list's place when the board has nobody
    engine::GameObject* Problem = nullptr; // the failure strip: its "Text" and a "Retry" button
    ui::Text* Own = nullptr;               // the player's own place
    ui::Button* up = nullptr;
    ui::Button* down = nullptr;

    void showBoard(int board);
    void retry();
    void pageUp();
    void pageDown();
    void back();

    int board() const { return board_; }
    bool isLoading() const { return loading_; }
    int pagesLoaded() const { return nextPage_; }

    void onEnable() override;
    void onDisable() override;
    void update() override;

private:
    void reset(int board); // an empty list of that board, its first page asked for
    void fetch();
    void answered(const nlohmann::json& reply);
    void failed(const std::string& why);
    void setLoading(bool on);
    void showTabs();
    void layoutList();
    ui::VerticalList* list() const;
    float page() const;

    int board_ = 0;
    int nextPage_ = 0;
    int pages_ = 1;
    bool loading_ = false;
    bool failed_ = false;
    core::PatientRequest request_{
        *this,
        kPatienceSeconds,
        {std::string(core::texts::leaderboard::Failed), std::string(core::texts::leaderboard::NoAnswer)}};
};

} // namespace talvine::lobby
