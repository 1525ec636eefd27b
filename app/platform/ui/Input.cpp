/*
 * Finds the object a point or key is meant for and passes the tap or key on to it. The searches
 * walk the scene's roots and children in reverse drawing order, so the first match is the top-most
 * one. Aimed taps, the back key and shortcuts pick their object first and then go through
 * reachable and tapAt, which holds them to the same rules on hidden and covered objects as a
 * finger. The mouse position is one value shared by the whole process.
 */
#include "platform/ui/Input.h"

#include <cmath>
#include <optional>

#include "platform/ui/Button.h"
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

// The box is centred on the object's local origin and its edges count: for a size of 100 by 40,
// local (50, -20) is inside and (51, 0) is not. Undoing the world transform first lets the plain
// size be used wherever the object sits.
bool inside(const engine::GameObject& o, engine::Vec2 point) {
    const engine::Vec2 local = o.worldTransform().applyInverse(point);
    return std::fabs(local.x) <= o.size.x / 2 && std::fabs(local.y) <= o.size.y / 2;
}

// Children are drawn over their parent, later siblings over earlier ones: search in reverse.
engine::GameObject* hitIn(engine::GameObject& o, engine::Vec2 point) {
    if (o.destroyed() || !o.activeSelf()) return nullptr;
    const auto& ch = o.children();
    for (auto it = ch.rbegin(); it != ch.rend(); ++it)
        if (auto* hit = hitIn(**it, point)) return hit;
    // Only this object's own box is tested, after its children, so a child that reaches outside
    // its parent can still be hit.
    return catches(o) && inside(o, point) ? &o : nullptr;
}

// The top-most shown back control (drawn last: searched in reverse, children before their parent).
Button* backControlIn(engine::GameObject& o) {
    if (o.destroyed() || !o.activeSelf()) return nullptr;
    const auto& ch = o.children();
    for (auto it = ch.rbegin(); it != ch.rend(); ++it)
        if (auto* found = backControlIn(**it)) return found;
    auto* button = o.getComponent<Button>();
    // The top-most marked button ends the search whether or not it is usable. Refusing it is left
    // to reachable, so a disabled one does not give way to another below it.
    return button && button->backKey ? button : nullptr;
}

// The top-most shown button marked with a shortcut key.
Button* shortcutIn(engine::GameObject& o, char key) {
    if (o.destroyed() || !o.activeSelf()) return nullptr;
    const auto& ch = o.children();
    for (auto it = ch.rbegin(); it != ch.rend(); ++it)
        if (auto* found = shortcutIn(**it, key)) return found;
    auto* button = o.getComponent<Button>();
    return button && button->shortcut == key ? button : nullptr;
}

std::optional<engine::Vec2>& pointed() {
    static std::optional<engine::Vec2> point;
    return point;
}

// The object's centre, if the hit path reaches it there; the reason otherwise.
std::optional<engine::Vec2> reachable(engine::Engine& engine, engine::GameObject& object, std::string& error) {
    if (!object.activeInHierarchy()) {
        error = "object is hidden: " + object.path();
        return std::nullopt;
    }
    if (!tappable(object)) {
        error = "object is not tappable: " + object.path();
        return std::nullopt;
    }
    const engine::Vec2 centre = object.worldTransform().apply({0, 0});
    engine::GameObject* hit = hitTest(engine, centre);
    // Only the exact object passes: its own child counts as a cover too if it catches taps at the
    // centre.
    if (hit != &object) {
        error =
            "object is covered by " + (hit ? hit->path() : std::string("nothing at its centre")) + ": " + object.path();
        return std::nullopt;
    }
    return centre;
}
} // namespace

engine::GameObject* hitTest(engine::Engine& engine, engine::Vec2 point) {
    const auto roots = engine.roots();
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        if (auto* hit = hitIn(**it, point)) return hit;
    return nullptr;
}

engine::GameObject* pressAt(engine::Engine& engine, engine::Vec2 point) {
    // Two presses may come without a tap between them; letting go first keeps the earlier button
    // from staying held.
    if (Button* held = Button::held()) held->release();
    engine::GameObject* hit = hitTest(engine, point);
    if (auto* button = hit ? hit->getComponent<Button>() : nullptr) button->press();
    return hit;
}

engine::GameObject* tapAt(engine::Engine& engine, engine::Vec2 point) {
    if (Button* held = Button::held()) held->release();
    engine::GameObject* hit = hitTest(engine, point);
    if (!hit) {
        if (InputField* f = Keyboard::focused()) f->submit(); // tapping elsewhere closes the keyboard
        return nullptr;
    }
    // The field is submitted before the tap's own handlers run. A tap on the focused field itself
    // leaves it focused instead of submitting it.
    if (InputField* f = Keyboard::focused(); f && &f->gameObject() != hit) f->submit();
    // Copy: a handler may destroy the object's components.
    std::vector<engine::Component*> targets;
    for (auto& c : hit->components())
        if (c->tappable()) targets.push_back(c.get());
    // One handler may destroy the object and with it the remaining targets, so this is asked
    // before each tap, not once.
    for (auto* c : targets)
        if (!hit->destroyed()) c->tap();
    return hit;
}

bool tapObject(engine::Engine& engine, engine::GameObject& object, std::string& error) {
    const auto centre = reachable(engine, object, error);
    if (!centre) return false;
    tapAt(engine, *centre);
    return true;
}

bool pressObject(engine::Engine& engine, engine::GameObject& object, std::string& error) {
    const auto centre = reachable(engine, object, error);
    if (!centre) return false;
    pressAt(engine, *centre);
    return true;
}

bool pressBack(engine::Engine& engine) {
    if (InputField* f = Keyboard::focused()) { // first the keyboard, as a phone's back button does
        f->submit();
        return true;
    }
    Button* control = nullptr;
    const auto roots = engine.roots();
    for (auto it = roots.rbegin(); it != roots.rend() && !control; ++it) control = backControlIn(**it);
    // tapObject needs a place for its reason; the key only reports false, so the text is dropped.
    std::string covered;
    return control && tapObject(engine, control->gameObject(), covered);
}

bool pressShortcut(engine::Engine& engine, char key) {
    // 0 is the default of Button::shortcut, so searching for it would match unmarked buttons. A
    // focused field keeps digits for its own text.
    if (key == 0 || Keyboard::focused()) return false;
    Button* control = nullptr;
    const auto roots = engine.roots();
    for (auto it = roots.rbegin(); it != roots.rend() && !control; ++it) control = shortcutIn(**it, key);
    std::string covered;
    return control && tapObject(engine, control->gameObject(), covered);
}

void pointTo(std::optional<engine::Vec2> point) {
    pointed() = point;
}

std::optional<engine::Vec2> pointer() {
    return pointed();
}

void typeText(const std::string& utf8) {
    // Without a focused field the text is dropped, not kept for the next one.
    if (InputField* f = Keyboard::focused()) f->typeText(utf8);
}
void pressBackspace() {
    if (InputField* f = Keyboard::focused()) f->backspace();
}
void pressEnter() {
    if (InputField* f = Keyboard::focused()) f->submit();
}

} // namespace talvine::ui
