#pragma once
// The real-time loop in the page: a frame on each of the browser's animation frames
// (requestAnimationFrame, through emscripten_set_main_loop), drawn only when its picture changed;
// pointer, keys and the page's visibility from the page (page/talvine-page.js) handed to an InputSink
// and the engine. The browser pauses animation frames in a hidden tab.
#include <functional>

#include "platform/engine/Engine.h"
#include "platform/engine/InputSink.h"

namespace talvine::render {

struct PageOptions {
    std::function<void()> onFirstFrame; // once the first frame is on the canvas
    // The clock runs by hand (the test build's automation hook): frames are drawn, the engine is not
    // advanced by real time.
    const bool* handClock = nullptr;
    std::function<void(engine::Vec2)> onTap; // a tap of the page's pointer, before it is dispatched
};

// Starts the loop and returns to the browser: main ends while the loop goes on (the engine and input must
// outlive it; main's locals do, as the page keeps main's stack).
int runPage(engine::Engine& engine, engine::InputSink& input, const PageOptions& options);

} // namespace talvine::render
