#pragma once
// What a window hands the app: presses, taps and wheel scrolls at points of the design canvas, keys
// for the field that has the keyboard, and the back key. The window (or a browser canvas) only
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
    virtual void text(const std::string& utf8) = 0;
    virtual void backspace() = 0;
    virtual void enter() = 0;
    virtual void back() = 0; // Escape, or a phone's back button
    // A field has the keyboard: the window turns text input (and the on-screen keyboard) on.
    virtual bool wantsText() const = 0;
};

} // namespace talvine::engine
