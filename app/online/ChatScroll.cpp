/*
 * Lays out the list, moves it to its end while following, then shows only the rows that fit the
 * box. It runs on each update, comparing the scroll with the last one to notice the player moving
 * back.
 */
#include "online/ChatScroll.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/ui/Layout.h"

namespace talvine::online {

void ChatScroll::follow() {
    follow_ = true;
    layout();
}

void ChatScroll::layout() {
    auto* list = gameObject().getComponent<ui::VerticalList>();
    if (!list) return;
    list->layout();
    const float box = gameObject().size.y;
    const float end = std::max(0.0f, list->contentHeight() - box);
    if (list->scroll < lastScroll_ - 0.5f) follow_ = false; // scrolled back by the player
    if (list->scroll >= end - 0.5f) follow_ = true;
    if (follow_ && list->scroll != end) {
        list->scroll = end;
        // Laid out again because the visibility test below reads row positions, which must match
        // the new scroll.
        list->layout();
    }
    lastScroll_ = list->scroll;
    const float half = box / 2;
    for (const auto& row : gameObject().children()) {
        if (row->destroyed() || !row->activeSelf()) continue;
        const float h = row->size.y * row->scale.y / 2;
        const bool inside = row->position.y - h >= -half - 0.5f && row->position.y + h <= half + 0.5f;
        // Hides the row's first child, not the row: an inactive row would be skipped above and
        // never shown again.
        if (engine::GameObject* body = row->child(0); body && body->activeSelf() != inside) body->setActive(inside);
    }
}

} // namespace talvine::online
