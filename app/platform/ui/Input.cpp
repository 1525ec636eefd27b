/*
 * Turns taps and keys into calls on components. A hit test walks the object tree from the last
 * drawn back to the first; tapAt then submits a focused field that was not hit and taps the
 * tappable components of the object found. tapObject checks its target first and goes the same
 * way. Keys go to the focused field and are dropped when there is none.
 */
#include "platform/ui/Input.h"

#include <cmath>

#include "platform/ui/InputField.h"

namespace talvine::ui {

namespace {
bool catches(const engine::GameObject& o) {
    for (auto& c : o.components())
        if (c->catchesTaps()) return true;
    return false;
}

bool tappable(const engine::GameObject& o) {
    for (auto& c : o.components())
        if (c->tappable()) return true;
    return false;
}

// The point is brought into the object's own space, with its origin at the centre, so rotation and
// scale are accounted for. Edges count: with size 100 x 40, (50, -20) is inside and (51, 0) is
// not.
bool inside(const engine::GameObject& o, engine::Vec2 point) {
    const engine::Vec2 local = o.worldTransform().applyInverse(point);
    return std::fabs(local.x) <= o.size.x / 2 && std::fabs(local.y) <= o.size.y / 2;
}

// Children are drawn over their parent, later siblings over earlier ones: search in reverse.
engine::GameObject* hitIn(engine::GameObject& o, engine::Vec2 point) {
    // A hidden or destroyed object takes its whole subtree out of the search. Otherwise children
    // are tried even when the point is outside the parent's box.
    if (o.destroyed() || !o.activeSelf()) return nullptr;
    const auto& ch = o.children();
    for (auto it = ch.rbegin(); it != ch.rend(); ++it)
        if (auto* hit = hitIn(**it, point)) return hit;
    return catches(o) && inside(o, point) ? &o : nullptr;
}
} // namespace

engine::GameObject* hitTest(engine::Engine& engine, engine::Vec2 point) {
    const auto roots = engine.roots();
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        if (auto* hit = hitIn(**it, point)) return hit;
    return nullptr;
}

engine::GameObject* tapAt(engine::Engine& engine, engine::Vec2 point) {
    engine::GameObject* hit = hitTest(engine, point);
    if (!hit) {
        if (InputField* f = Keyboard::focused()) f->submit(); // tapping elsewhere closes the keyboard
        return nullptr;
    }
    // Submitted before the tap handlers run, so they see the effects of onEndEdit. Tapping the
    // focused field itself keeps the keyboard.
    if (InputField* f = Keyboard::focused(); f && &f->gameObject() != hit) f->submit();
    // Copy: a handler may destroy the object's components.
    std::vector<engine::Component*> targets;
    for (auto& c : hit->components())
        if (c->tappable()) targets.push_back(c.get());
    // Checked again before each tap, since the previous handler may have destroyed the object.
    for (auto* c : targets)
        if (!hit->destroyed()) c->tap();
    return hit;
}

bool tapObject(engine::Engine& engine, engine::GameObject& object, std::string& error) {
    if (!object.activeInHierarchy()) {
        error = "object is hidden: " + object.path();
        return false;
    }
    if (!tappable(object)) {
        error = "object is not tappable: " + object.path();
        return false;
    }
    const engine::Vec2 centre = object.worldTransform().apply({0, 0});
    engine::GameObject* hit = hitTest(engine, centre);
    // A child that catches taps at the centre also counts as covering its parent.
    if (hit != &object) {
        error =
            "object is covered by " + (hit ? hit->path() : std::string("nothing at its centre")) + ": " + object.path();
        return false;
    }
    tapAt(engine, centre);
    return true;
}

void typeText(const std::string& utf8) {
    if (InputField* f = Keyboard::focused()) f->typeText(utf8);
}
void pressBackspace() {
    if (InputField* f = Keyboard::focused()) f->backspace();
}
void pressEnter() {
    if (InputField* f = Keyboard::focused()) f->submit();
}

} // namespace talvine::ui
