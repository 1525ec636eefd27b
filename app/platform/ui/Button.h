#pragma once
// A tappable object. Handlers run in the order they were added; the list is read once per tap.
// While the pointer holds it down, a button (with its caption and icons) is drawn darker; one that
// cannot be used now is drawn dimmed.
#include <functional>
#include <vector>

#include "platform/engine/Component.h"

namespace talvine::ui {

class Button : public engine::Component {
public:
    using Handler = std::function<void()>;
    using HandlerId = std::uint64_t;

    Button() = default;
    ~Button() override;
    Button(const Button&) = delete;
    Button& operator=(const Button&) = delete;

    bool interactable = true;
    // Drawn as disabled though a tap still reaches it: a control that says why it cannot be used.
    bool unavailable = false;
    // The back key (Escape, a phone's back button) taps it when it is the top-most shown one: the
    // close control of a pop-up, the back arrow of a screen.
    bool backKey = false;
    // A key that stands for this control (a digit; 0: none): pressed while no field has the keyboard, it taps
    // the top-most shown button marked with it, through the hit path as a finger would.
    char shortcut = 0;

    HandlerId onClick(Handler handler);
    void removeHandler(HandlerId id);
    void removeAllHandlers();

    // Held down by the pointer (at most one button at a time); the lift taps or lets go.
    void press();
    void release();
    bool pressed() const;
    static Button* held();
    // Drawn as disabled: not interactable, or unavailable.
    bool looksDisabled() const { return !interactable || unavailable; }

    bool tappable() const override { return interactable; }
    bool catchesTaps() const override { return true; } // a disabled button still covers what lies below
    void tap() override;
    void onDisable() override;
    void describe(nlohmann::json& out) const override;

private:
    std::vector<std::pair<HandlerId, Handler>> handlers_;
    HandlerId next_ = 1;
};

} // namespace talvine::ui
