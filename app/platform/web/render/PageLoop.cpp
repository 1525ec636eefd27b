#include "platform/web/render/PageLoop.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <emscripten/emscripten.h>

#include "platform/render/Frame.h"
#include "platform/web/render/WebCanvas.h"

extern "C" {
void talvine_keyboard_close();
void talvine_canvas_scene(const char* name);
}

namespace talvine::render {

namespace {

// The one page loop: the page's events reach it through the exported functions below.
struct Loop {
    engine::Engine& engine;
    engine::InputSink& input;
    PageOptions options;
    WebCanvas canvas;
    RenderList list, shown;
    bool stale = true;
    bool typing = false;
    std::string scene; // the scene of the last frame drawn
    double last = emscripten_get_now();

    Loop(engine::Engine& e, engine::InputSink& i, PageOptions o) : engine(e), input(i), options(std::move(o)) {}

    // The last frames' cost (engine, collection, drawing) in milliseconds, for bench/web.
    std::vector<double> costs = std::vector<double>(600, 0.0);
    std::size_t frames = 0;

    void frame() {
        const double now = emscripten_get_now();
        frameBody(now);
        costs[frames++ % costs.size()] = emscripten_get_now() - now;
    }

    void frameBody(double now) {
        const auto micros = static_cast<engine::Micros>((now - last) * 1000.0);
        last = now;
        if (!options.handClock || !*options.handClock)
            engine.frame(std::clamp<engine::Micros>(micros, 0, engine::kMaxRealFrame));
        // The on-screen keyboard follows the focused field (it opens only inside a tap: the page does that).
        const bool wantText = input.wantsText();
        if (typing && !wantText) talvine_keyboard_close();
        typing = wantText;
        list.commands.clear();
        collectFrame(engine, list);
        if (stale || !(list == shown)) {
            canvas.draw(list);
            std::swap(list, shown);
            stale = false;
            if (options.onFirstFrame) std::exchange(options.onFirstFrame, nullptr)();
            // The page marks when each scene is first on screen (bench/web times the lobby by it).
            if (auto name = engine.activeSceneName(); name != scene) {
                scene = std::move(name);
                talvine_canvas_scene(scene.c_str());
            }
        }
    }
};

std::unique_ptr<Loop>& loop() {
    static std::unique_ptr<Loop> l;
    return l;
}

engine::Vec2 at(float x, float y) {
    return {x, y};
}

} // namespace

int runPage(engine::Engine& engine, engine::InputSink& input, const PageOptions& options) {
    loop() = std::make_unique<Loop>(engine, input, options);
    emscripten_set_main_loop([] { loop()->frame(); }, 0, 1);
    return 0;
}

} // namespace talvine::render

using talvine::render::at;
using talvine::render::loop;

// The page's events (page/talvine-page.js); points in design units.
extern "C" {
EMSCRIPTEN_KEEPALIVE void talvine_on_press(float x, float y) {
    if (loop()) loop()->input.press(at(x, y));
}
// Returns whether a field now has the keyboard, so the page opens it inside this gesture.
EMSCRIPTEN_KEEPALIVE int talvine_on_tap(float x, float y) {
    if (!loop()) return 0;
    if (loop()->options.onTap) loop()->options.onTap(at(x, y));
    loop()->input.tap(at(x, y));
    return loop()->input.wantsText() ? 1 : 0;
}
// The press became a scroll: let go of the held button without tapping it.
EMSCRIPTEN_KEEPALIVE void talvine_on_cancel() {
    if (loop()) loop()->input.tap(at(-1e6f, -1e6f));
}
EMSCRIPTEN_KEEPALIVE void talvine_on_scroll(float x, float y, float delta) {
    if (loop()) loop()->input.scroll(at(x, y), delta);
}
EMSCRIPTEN_KEEPALIVE void talvine_on_text(const char* utf8) {
    if (loop() && utf8) loop()->input.text(utf8);
}
// 1 backspace, 2 enter, 3 the back key.
EMSCRIPTEN_KEEPALIVE void talvine_on_key(int key) {
    if (!loop()) return;
    if (key == 1) loop()->input.backspace();
    if (key == 2) loop()->input.enter();
    if (key == 3) loop()->input.back();
}
EMSCRIPTEN_KEEPALIVE void talvine_on_focus(int focused) {
    if (loop()) loop()->engine.setFocus(focused != 0);
}
EMSCRIPTEN_KEEPALIVE void talvine_on_stale() {
    if (loop()) loop()->stale = true;
}
// The cost of the last frames (up to 600) at a percentile from 0 to 100, in milliseconds; -1 when none ran.
EMSCRIPTEN_KEEPALIVE double talvine_frame_ms(double percentile) {
    if (!loop() || loop()->frames == 0) return -1;
    std::vector<double> seen(loop()->costs.begin(), loop()->costs.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                                loop()->frames, loop()->costs.size())));
    std::sort(seen.begin(), seen.end());
    const double at = std::clamp(percentile, 0.0, 100.0) / 100.0 * static_cast<double>(seen.size() - 1);
    return seen[static_cast<std::size_t>(at)];
}
}
