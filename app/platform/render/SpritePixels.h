#pragma once
// What a sprite handle holds for the renderer: its RGBA surface. Only platform code includes this.
#include <memory>

#include <SDL.h>

namespace talvine::render {

struct SpritePixels {
    explicit SpritePixels(SDL_Surface* s) : surface(s) {}
    ~SpritePixels() {
        if (surface) SDL_FreeSurface(surface);
    }
    SpritePixels(const SpritePixels&) = delete;
    SpritePixels& operator=(const SpritePixels&) = delete;
    SDL_Surface* const surface;
};

inline std::shared_ptr<const SpritePixels> ownPixels(SDL_Surface* surface) {
    return std::make_shared<const SpritePixels>(surface);
}

} // namespace talvine::render
