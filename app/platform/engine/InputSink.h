#pragma once
// What a window hands the app: taps and wheel scrolls at points of the design canvas, keys for the
// field that has the keyboard. The window (or a browser canvas) only translates its events; what they
// reach is decided above it (ui::InputDispatch).
#include <string>

#include "platform/engine/Math.h"

namespace talvine::engine {

class InputSink {
public:
    virtual ~InputSink() = default;
    virtual void tap(Vec2 point) = 0;
    virtual void scroll(Vec2 point, float delta) = 0; // design units; positive shows what lies further down
    virtual void text(const std::string& utf8) = 0;
    virtual void backspace() = 0;
    virtual void enter() = 0;
    // A field has the keyboard: the window turns text input (and the on-screen keyboard) on.
    virtual bool wantsText() const = 0;
};

} // namespace talvine::engine
