#pragma once
// What a window hands the app: presses, taps, mouse moves and wheel scrolls at points of the design canvas,
// keys for the field that has the keyboard, shortcut keys, and the back key. The window (or a browser canvas) only
// translates its events; what they reach is decided above it (ui::InputDispatch).
#include <string>

#include "platform/engine/Math.h"

namespace talvine::engine {

class InputSink {
public:
    virtual ~InputSink() = default;
    virtual void press(Vec2 point) = 0;               // the pointer goes down
    virtual void tap(Vec2 point) = 0;                 // the pointer is lifted there
    virtual void scroll(Vec2 point, float delta) = 0; // design units; positive shows what lies further down
    virtual void hover(Vec2 point) = 0;               // the mouse moved there
    virtual void hoverEnd() = 0;                      // the mouse left the window
    virtual void text(const std::string& utf8) = 0;
    virtual void backspace() = 0;
    virtual void enter() = 0;
    virtual void back() = 0; // Escape, or a phone's back button
    // A digit key while no field has the keyboard ('0' to '9'): a shortcut of a control.
    virtual void shortcut(char key) = 0;
    // A field has the keyboard: the window turns text input (and the on-screen keyboard) on.
    virtual bool wantsText() const = 0;
};

} // namespace talvine::engine
