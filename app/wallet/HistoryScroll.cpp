/*
 * Each scroll method changes the VerticalList's scroll and then calls layout, which places the
 * rows, tests each one against the box and derives the buttons and the range text from the result.
 * Without a VerticalList on the same object they all do nothing.
 */
#include "wallet/HistoryScroll.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/Texts.h"
#include "platform/engine/GameObject.h"

namespace talvine::wallet {

namespace texts = core::texts;

namespace {
std::vector<engine::GameObject*> rows(const engine::GameObject& container) {
    std::vector<engine::GameObject*> out;
    for (const auto& ch : container.children())
        if (!ch->destroyed() && ch->activeSelf()) out.push_back(ch.get());
    return out;
}
} // namespace

ui::VerticalList* HistoryScroll::list() const {
    return gameObject().getComponent<ui::VerticalList>();
}

// Measures by the first row, so rows are taken to be equally high. With box 500, padding 10,
// spacing 10 and rows of 90, step is 100 and room 490, so four rows fit and the result is 400. A
// row taller than the box still counts as one.
float HistoryScroll::page() const {
    const ui::VerticalList* l = list();
    const auto shown = rows(gameObject());
    if (!l || shown.empty()) return 0;
    const float step = shown.front()->size.y * shown.front()->scale.y + l->spacing;
    const float room = gameObject().size.y - 2 * l->padding + l->spacing;
    return std::max(1.0f, std::floor(room / step)) * step;
}

void HistoryScroll::pageUp() {
    if (auto* l = list()) l->scrollBy(-page());
    layout();
}

void HistoryScroll::pageDown() {
    if (auto* l = list()) l->scrollBy(page());
    layout();
}

void HistoryScroll::toTop() {
    if (auto* l = list()) l->scroll = 0;
    layout();
}

void HistoryScroll::layout() {
    ui::VerticalList* l = list();
    if (!l) return;
    l->layout();
    const float half = gameObject().size.y / 2;
    const auto shown = rows(gameObject());
    std::size_t first = 0, last = 0; // 1-based; 0: none in view
    for (std::size_t i = 0; i < shown.size(); ++i) {
        engine::GameObject& row = *shown[i];
        const float h = row.size.y * row.scale.y / 2;
        // The half unit of slack keeps rounding from hiding a row flush with the edge.
        const bool inside = row.position.y - h >= -half - 0.5f && row.position.y + h <= half + 0.5f;
        if (inside) {
            if (!first) first = i + 1;
            last = i + 1;
        }
        // Only the content is switched off: rows() skips inactive objects, so a hidden row would
        // drop out of the count.
        if (engine::GameObject* body = row.child(0); body && body->activeSelf() != inside) body->setActive(inside);
    }
    // The page buttons show only for a list longer than its box.
    const float maxScroll = std::max(0.0f, l->contentHeight() - gameObject().size.y);
    for (ui::Button* b : {up, down})
        if (b && b->gameObject().activeSelf() != (maxScroll > 0.5f)) b->gameObject().setActive(maxScroll > 0.5f);
    if (up) up->interactable = l->scroll > 0.5f;
    if (down) down->interactable = l->scroll < maxScroll - 0.5f;
    if (range)
        range->text =
            shown.size() > last - first + 1 && first ? texts::history::range(first, last, shown.size()) : std::string();
}

} // namespace talvine::wallet
