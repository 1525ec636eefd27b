// The desktop's picture decoding for platform/resources: PNG and JPEG through SDL_image, into the
// platform's RGBA pixels.
#include <cstring>
#include <map>
#include <mutex>

#include <SDL.h>
#include <SDL_image.h>

#include "platform/resources/Resources.h"

namespace talvine::resources {

namespace {
std::mutex cacheMutex;
// Built on first use. std::less<> lets find take a string_view without building a std::string.
std::map<std::string, Sprite, std::less<>>& cache() {
    static std::map<std::string, Sprite, std::less<>> c;
    return c;
}

// Takes ownership of loaded and frees it on each path; null gives null, so a decoder's result can
// be passed in unchecked.
Sprite fromSurface(SDL_Surface* loaded, std::string name) {
    if (!loaded) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return nullptr;
    if (rgba->w <= 0 || rgba->h <= 0) { // some decoders accept a header that declares no pixels
        SDL_FreeSurface(rgba);
        return nullptr;
    }
    auto sprite = std::make_shared<SpriteData>();
    sprite->name = std::move(name);
    sprite->width = rgba->w;
    sprite->height = rgba->h;
    // Rows are packed at four bytes a pixel, while the surface's pitch may include padding: 3
    // pixels need 12 bytes though the pitch can be 16. Hence one copy a row, not one for the whole
    // picture.
    const std::size_t row = static_cast<std::size_t>(rgba->w) * 4;
    sprite->rgba.resize(row * static_cast<std::size_t>(rgba->h));
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(sprite->rgba.data() + row * static_cast<std::size_t>(y),
                    static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch, row);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return sprite;
}
} // namespace

Sprite loadSprite(std::string_view path) {
    const auto file = assetFile(path, ".png");
    if (file.empty()) return nullptr;
    // Held over lookup, decoding and insertion, so two threads asking for the same path decode it
    // once.
    std::lock_guard lock(cacheMutex);
    if (auto it = cache().find(path); it != cache().end()) return it->second;
    Sprite sprite;
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) sprite = fromSurface(IMG_Load(file.c_str()), std::string(path));
    cache().emplace(std::string(path), sprite); // a miss is remembered too
    return sprite;
}

Sprite spriteFromBytes(const std::string& bytes, std::string label) {
    if (bytes.empty() || !decodable(bytes)) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return nullptr;
    // The 1 makes SDL_image close rw. The stream reads bytes in place, so decoding must end before
    // the caller's string goes.
    return fromSurface(IMG_Load_RW(rw, 1), std::move(label));
}

} // namespace talvine::resources
