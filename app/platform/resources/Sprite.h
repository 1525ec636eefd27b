#pragma once
// A picture loaded from assets/ or made from downloaded bytes: a shared, read-only handle to its
// pixels, which only the renderer reads. Empty (nullptr) when missing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace talvine::resources {

struct SpriteData {
    std::string name; // resource path ("Token/Red") or a label for downloaded pictures
    int width = 0;
    int height = 0;
    // width * height pixels, row by row from the top, 4 bytes each: red, green, blue, alpha.
    std::vector<std::uint8_t> rgba;
};

using Sprite = std::shared_ptr<const SpriteData>;

} // namespace talvine::resources
