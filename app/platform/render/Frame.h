#pragma once
// One frame's picture as the platform draws it: the design canvas and the draw list collected from
// the shown object tree. The window (or a browser canvas) executes the list; see RenderList.h.
#include "platform/engine/Engine.h"
#include "platform/render/RenderList.h"

namespace talvine::render {

// The portrait design canvas every screen is laid out on; windows scale it to fit.
constexpr int kDesignWidth = 720;
constexpr int kDesignHeight = 1280;

// Lays out and collects everything shown, scene first, persistent objects on top.
void collectFrame(engine::Engine& engine, RenderList& out);

} // namespace talvine::render
