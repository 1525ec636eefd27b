#pragma once
// A picture loaded from assets/ or made from downloaded bytes. Empty (nullptr) when missing.
#include <memory>
#include <string>

struct SDL_Surface;

namespace talvine {

struct SpriteData {
    std::string name; // resource path ("Token/Red") or a label for downloaded pictures
    int width = 0;
    int height = 0;
    SDL_Surface* surface = nullptr; // RGBA pixels, owned
    SpriteData() = default;
    SpriteData(const SpriteData&) = delete;
    SpriteData& operator=(const SpriteData&) = delete;
    ~SpriteData();
};

using Sprite = std::shared_ptr<const SpriteData>;

} // namespace talvine
