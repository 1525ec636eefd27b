/*
 * Turns pointer and key events into calls of the functions in Input, for the one engine it holds,
 * and drops what they return. Only scroll does its own search of the scene, because it looks for a
 * list and not for what catches taps.
 */
#include "platform/ui/InputDispatch.h"

#include <cmath>
#include <functional>

#include "platform/ui/Input.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Layout.h"

namespace talvine::ui {

using engine::GameObject;

void InputDispatch::press(engine::Vec2 point) {
    pressAt(engine_, point);
}

void InputDispatch::tap(engine::Vec2 point) {
    tapAt(engine_, point);
}

void InputDispatch::scroll(engine::Vec2 point, float delta) {
    // A std::function because the lambda calls itself by name for the children.
    std::function<VerticalList*(GameObject&)> find = [&](GameObject& o) -> VerticalList* {
        if (o.destroyed() || !o.activeSelf()) return nullptr;
        for (auto it = o.children().rbegin(); it != o.children().rend(); ++it)
            if (auto* hit = find(**it)) return hit;
        // Reached only when no child held a list under the point, so the innermost list wins.
        // Buttons over it do not stop the search.
        if (auto* list = o.getComponent<VerticalList>()) {
            const engine::Vec2 local = o.worldTransform().applyInverse(point);
            if (std::fabs(local.x) <= o.size.x / 2 && std::fabs(local.y) <= o.size.y / 2) return list;
        }
        return nullptr;
    };
    const auto roots = engine_.roots();
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        if (auto* list = find(**it)) {
            // One list takes the whole delta; nothing is passed on to a list around it.
            list->scrollBy(delta);
            return;
        }
}

void InputDispatch::hover(engine::Vec2 point) {
    pointTo(point);
}

void InputDispatch::hoverEnd() {
    pointTo(std::nullopt);
}

void InputDispatch::shortcut(char key) {
    pressShortcut(engine_, key);
}

void InputDispatch::text(const std::string& utf8) {
    typeText(utf8);
}

void InputDispatch::backspace() {
    pressBackspace();
}

void InputDispatch::enter() {
    pressEnter();
}

void InputDispatch::back() {
    pressBack(engine_);
}

bool InputDispatch::wantsText() const {
    return Keyboard::visible();
}

} // namespace talvine::ui
