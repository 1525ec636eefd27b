// One frame of a scene with 500 objects: update of every component plus the headless render
// (laying out and collecting the draw list). A second benchmark also rasterises the frame with the
// software renderer, as a screenshot does.
#include <benchmark/benchmark.h>

#include "platform/desktop/render/Canvas.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/render/Frame.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"

using namespace talvine;
using namespace talvine::engine;

namespace {

// Gives each grid cell work on every update: the rotation grows by a fixed step, not scaled by
// elapsed time, so no two successive frames leave a cell unchanged.
struct Spinner : Component {
    void update() override { gameObject().rotation += 1; }
};

void buildScene(Engine& engine) {
    engine.registerScene("Bench", [](Scene& scene) {
        GameObject& root = scene.createRoot("Canvas");
        // Half of the 720 by 1280 size below, on each axis.
        root.position = {360, 640};
        root.size = {720, 1280};
        root.addComponent<ui::Image>(resources::loadSprite("images/background"));
        GameObject& grid = root.addChild("Grid");
        auto& layout = grid.addComponent<ui::GridLayout>();
        layout.columns = 20;
        layout.cellSize = {34, 34};
        const resources::Sprite token = resources::loadSprite("Token/Red");
        // With 20 columns, 499 cells make 24 full rows and a last row of 19.
        for (int i = 0; i < 499; ++i) {
            GameObject& o = grid.addChild("Cell" + std::to_string(i));
            o.addComponent<ui::Image>(token);
            o.addComponent<Spinner>();
            // Labels go on cells 0, 10, 20 up to 490, so 50 cells carry text as well as an image.
            if (i % 10 == 0) o.addComponent<ui::Text>(std::to_string(i), 14);
        }
    });
    engine.loadSceneNow("Bench");
    // Runs before either benchmark enters its timed loop, so building the scene and this first
    // step are not measured.
    engine.advance(0.02);
}

void BM_FrameUpdateAndHeadlessRender(benchmark::State& state) {
    log::setConsole(false);
    Engine engine;
    buildScene(engine);
    render::RenderList list;
    for (auto _ : state) {
        engine.frame(kManualFrame);
        render::collectFrame(engine, list);
        benchmark::DoNotOptimize(list.commands.data());
    }
    // Taken from the list as the last iteration left it; timings from two runs compare fairly only
    // if this count matches.
    state.counters["draw_commands"] = double(list.commands.size());
}
BENCHMARK(BM_FrameUpdateAndHeadlessRender)->Unit(benchmark::kMicrosecond);

// Repeats the update and collection of the benchmark above and adds the drawing, so the difference
// between them approximates the raster cost; convert units first, as that one reports microseconds
// and this one milliseconds.
void BM_FrameWithSoftwareRaster(benchmark::State& state) {
    log::setConsole(false);
    Engine engine;
    buildScene(engine);
    std::string error;
    auto canvas = render::Canvas::offscreen(error);
    render::RenderList list;
    for (auto _ : state) {
        engine.frame(kManualFrame);
        render::collectFrame(engine, list);
        canvas->draw(list);
    }
}
BENCHMARK(BM_FrameWithSoftwareRaster)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
