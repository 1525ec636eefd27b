/*
 * Fills a scrolling list from a paged backend reply and fetches further pages as the list nears
 * its end. reset clears the state of a tab and calls fetch; the reply goes to answered, which
 * appends rows and advances nextPage_, or to failed, which puts up the retry strip. update runs
 * layoutList, which clips the rows, sets the scroll buttons and asks for the next page. loading_,
 * failed_, nextPage_ and pages_ together decide whether that request is made.
 */
#include "lobby/LeaderboardPanel.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/BackendReply.h"
#include "core/GameManager.h"
#include "core/RequestChannel.h"
#include "core/Texts.h"
#include "lobby/LeaderboardRow.h"
#include "platform/log/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"
#include "protocol/Actions.h"

namespace talvine::lobby {

namespace boardTexts = core::texts::leaderboard;

namespace {
// Destroyed and switched-off children are left out, so the empty check, the paging step and the
// clipping work on live rows only.
std::vector<engine::GameObject*> rows(const engine::GameObject& container) {
    std::vector<engine::GameObject*> out;
    for (const auto& ch : container.children())
        if (!ch->destroyed() && ch->activeSelf()) out.push_back(ch.get());
    return out;
}

void say(ui::Text* line, const std::string& text) {
    if (!line) return;
    line->text = text;
    line->gameObject().setActive(!text.empty());
}
} // namespace

void LeaderboardPanel::onEnable() {
    reset(0);
}

void LeaderboardPanel::onDisable() {
    request_.drop(); // a reply still under way belongs to this showing only
    setLoading(false);
}

void LeaderboardPanel::showBoard(int board) {
    // A tap on the tab already showing is ignored, which keeps its rows and scroll position.
    if (board < 0 || board >= static_cast<int>(Boards.size()) || board == board_) return;
    reset(board);
}

void LeaderboardPanel::reset(int board) {
    board_ = board;
    nextPage_ = 0;
    // Provisional until the first reply brings the real number. No further page is asked for on
    // the strength of it, as layoutList also wants nextPage_ above 0.
    pages_ = 1;
    failed_ = false;
    if (Container) Container->destroyChildren();
    if (auto* l = list()) l->scroll = 0;
    say(Notice, "");
    say(Own, "");
    showTabs();
    fetch();
}

void LeaderboardPanel::retry() {
    if (loading_) return;
    failed_ = false;
    fetch();
}

// Asks for page nextPage_ of the current board. The number moves on only after a good reply, so a
// retry asks for the very page that failed.
void LeaderboardPanel::fetch() {
    if (Problem) Problem->setActive(false);
    setLoading(true);
    request_.ask(
        {{std::string(protocol::field::Tag), std::string(protocol::action::Leaderboard)},
         {"board", Boards[static_cast<std::size_t>(board_)]},
         {"page", std::to_string(nextPage_)}},
        [this](const nlohmann::json& reply) { answered(reply); }, [this](const std::string& why) { failed(why); });
}

void LeaderboardPanel::answered(const nlohmann::json& reply) {
    int pages = 0;
    const nlohmann::json* records = nullptr;
    const nlohmann::json* data = nullptr;
    // The whole envelope is checked before any row is made, so a bad reply leaves the list as it
    // was and can be retried.
    try {
        data = &reply.at("data");
        // A page of another board or another page is not the one asked for.
        if (core::reply::text(*data, "board") != Boards[static_cast<std::size_t>(board_)] ||
            core::reply::whole(*data, "page") != nextPage_)
            return failed(std::string(boardTexts::Failed));
        // A negative count becomes 0 and a huge one MaxPages; with 0 the list stops after this
        // page.
        pages = std::clamp(core::reply::whole(*data, "pages"), 0, MaxPages);
        records = &data->at("rows");
        if (!records->is_array()) return failed(std::string(boardTexts::Failed));
    } catch (const std::exception&) {
        return failed(std::string(boardTexts::Failed));
    }
    setLoading(false);
    const int ownId = core::GameManager::getInstance()->match().CurrentUser->ID;
    std::size_t unreadable = 0;
    if (Container && RowSample)
        for (const auto& record : *records) {
            engine::GameObject& row = engine::instantiate(RowSample, *Container, "Row");
            row.scale = {1, 1};
            row.position = {0, 0}; // the list places it
            try {
                auto* cell = row.getComponent<LeaderboardRow>();
                if (!cell) throw std::logic_error("a row template without its cell");
                // Index 1 in Boards is the week's board, whose values are coins, so its rows show
                // the coin picture.
                cell->fill(record, board_ == 1, ownId);
            } catch (const std::exception&) {
                // A copy left unfilled would show as a blank row and keep the empty notice from
                // appearing.
                row.destroyImmediate(); // the rest still show
                ++unreadable;
            }
        }
    if (unreadable) log::warning("Leaderboard rows that couldn't be read were left out");
    // Advances even when some rows were left out: an unreadable record costs its own row and does
    // not cause the page to be fetched again.
    ++nextPage_;
    pages_ = pages;
    try {
        const nlohmann::json& own = data->at("own");
        const int place = core::reply::whole(own, "place");
        say(Own,
            place > 0 ? boardTexts::own(place, core::reply::whole(own, "value")) : std::string(boardTexts::NotRanked));
    } catch (const std::exception&) {
        // No own place to tell: the strip keeps what it said.
    }
    say(Notice, Container && rows(*Container).empty() ? std::string(boardTexts::Empty) : std::string());
    layoutList();
}

// Rows and nextPage_ stay as they are. failed_ holds back the automatic fetch in layoutList until
// retry or reset clears it.
void LeaderboardPanel::failed(const std::string& why) {
    setLoading(false);
    failed_ = true;
    if (!Problem) return;
    if (engine::GameObject* line = Problem->find("Text"))
        if (auto* t = line->getComponent<ui::Text>()) t->text = why;
    Problem->setActive(true);
}

void LeaderboardPanel::setLoading(bool on) {
    loading_ = on;
    if (!loading) return;
    // The first page comes in the list's middle; a later one at its foot, under the rows.
    const float foot = Container ? Container->size.y / 2 - loading->size.y / 2 : 0;
    // Depends on nextPage_, so reset has to zero it before fetch turns the icon on.
    loading->position = {0, nextPage_ == 0 ? 0 : foot};
    loading->setActive(on);
}

void LeaderboardPanel::showTabs() {
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        if (!tabs[i]) continue;
        const bool current = static_cast<int>(i) == board_;
        if (auto* picture = tabs[i]->getComponent<ui::Image>()) picture->setSprite(current ? currentTab : otherTab);
        if (engine::GameObject* label = tabs[i]->find("Text"))
            if (auto* caption = label->getComponent<ui::Text>())
                caption->color = current ? currentCaption : otherCaption;
    }
}

ui::VerticalList* LeaderboardPanel::list() const {
    return Container ? Container->getComponent<ui::VerticalList>() : nullptr;
}

// The distance one button press scrolls: as many whole rows as fit, and at least one. With rows 80
// high, spacing 10, padding 20 and a container 400 high, step is 90 and room is 400 - 40 + 10 =
// 370; four steps fit, giving 360. One spacing is added to room because the last row needs no gap
// after it.
float LeaderboardPanel::page() const {
    const ui::VerticalList* l = list();
    if (!l || !Container) return 0;
    const auto shown = rows(*Container);
    if (shown.empty()) return 0;
    const float step = shown.front()->size.y * shown.front()->scale.y + l->spacing;
    const float room = Container->size.y - 2 * l->padding + l->spacing;
    return std::max(1.0f, std::floor(room / step)) * step;
}

void LeaderboardPanel::pageUp() {
    if (auto* l = list()) l->scrollBy(-page());
    layoutList();
}

void LeaderboardPanel::pageDown() {
    if (auto* l = list()) l->scrollBy(page());
    layoutList();
}

void LeaderboardPanel::update() {
    layoutList();
}

void LeaderboardPanel::layoutList() {
    ui::VerticalList* l = list();
    if (!l) return;
    l->layout();
    const float half = Container->size.y / 2;
    for (engine::GameObject* row : rows(*Container)) {
        const float h = row->size.y * row->scale.y / 2;
        // Row positions are measured from the container's middle. In a container 400 high, a row
        // 80 high at y 150 reaches 190 and shows, while at y 170 it reaches 210 and is hidden. The
        // half unit absorbs rounding.
        const bool inside = row->position.y - h >= -half - 0.5f && row->position.y + h <= half + 0.5f;
        // Only the look in child 0 is switched. Switching off the row itself would drop it from
        // rows() and it could not come back into view.
        if (engine::GameObject* body = row->child(0); body && body->activeSelf() != inside) body->setActive(inside);
    }
    const float maxScroll = std::max(0.0f, l->contentHeight() - Container->size.y);
    // Also true when the content is shorter than the container, so pages keep coming until the
    // list fills or the pages run out.
    const bool atEnd = l->scroll >= maxScroll - 0.5f;
    for (ui::Button* b : {up, down})
        if (b && b->gameObject().activeSelf() != (maxScroll > 0.5f)) b->gameObject().setActive(maxScroll > 0.5f);
    if (up) up->interactable = l->scroll > 0.5f;
    if (down) down->interactable = !atEnd;
    // Scrolled to the end with more to come: the next page.
    if (atEnd && !loading_ && !failed_ && nextPage_ > 0 && nextPage_ < pages_) fetch();
}

void LeaderboardPanel::back() {
    gameObject().setActive(false);
}

} // namespace talvine::lobby
