#pragma once
// The real-time loop in an SDL window: portrait 9:16, scaled to the window, mouse and touch presses
// and taps, keyboard text, Escape (and a phone's back button) as the back key, window focus as app
// focus. F12 saves a screenshot. Presses, taps, mouse moves, scrolls and keys go to an InputSink, which decides
// what they reach.
#include <filesystem>
#include <functional>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/InputSink.h"

namespace talvine::render {

struct WindowOptions {
    std::string title = "Talvine";
    int width = 450; // the window's starting size; the canvas scales to whatever it becomes
    int height = 800;
    std::filesystem::path screenshotDir = ".";
    int maxFps = 60;                    // frames drawn a second at the most
    bool accelerated = false;           // draw through the GPU (else SDL's software renderer)
    std::function<void()> onFirstFrame; // runs once the first frame is on screen
};

// Runs until the window is closed. Returns the process exit code.
int runWindow(engine::Engine& engine, engine::InputSink& input, const WindowOptions& options);

// Runs frames in real time without drawing (headless, not automated) until `stop` turns true.
int runHeadless(engine::Engine& engine, const bool& stop);

} // namespace talvine::render
