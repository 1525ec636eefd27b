#pragma once
// A picture loaded from assets/ or made from downloaded bytes: an opaque handle whose pixels only
// the renderer reads. Empty (nullptr) when missing.
#include <memory>
#include <string>

namespace talvine::render {
struct SpritePixels; // defined in platform/render
}

namespace talvine::resources {

struct SpriteData {
    std::string name; // resource path ("Token/Red") or a label for downloaded pictures
    int width = 0;
    int height = 0;
    std::shared_ptr<const render::SpritePixels> pixels; // RGBA, freed with the last handle
};

using Sprite = std::shared_ptr<const SpriteData>;

} // namespace talvine::resources
