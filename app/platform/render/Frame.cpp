/*
 * Rebuilds the draw list by walking the object tree depth first, each parent before its children,
 * so children are drawn over it.
 */
#include "platform/render/Frame.h"

namespace talvine::render {

namespace {
void collectObject(engine::GameObject& o, RenderList& out) {
    // Returning here skips the whole subtree, so activeSelf() is enough without checking the
    // parents.
    if (o.destroyed() || !o.activeSelf()) return;
    for (auto& c : o.components()) c->layout();
    for (auto& c : o.components()) c->render(out);
    for (std::size_t i = 0; i < o.children().size(); ++i) collectObject(*o.children()[i], out);
}
} // namespace

void collectFrame(engine::Engine& engine, RenderList& out) {
    out.commands.clear();
    for (engine::GameObject* root : engine.roots()) collectObject(*root, out);
}

} // namespace talvine::render
