#include "platform/resources/Resources.h"

#include <map>
#include <mutex>

#include <SDL.h>
#include <SDL_image.h>

#include "platform/log/Log.h"
#include "platform/render/SpritePixels.h"

namespace talvine::resources {

namespace {
std::filesystem::path& dirRef() {
    static std::filesystem::path dir = TALVINE_ASSET_DIR;
    return dir;
}
std::mutex cacheMutex;
std::map<std::string, Sprite, std::less<>>& cache() {
    static std::map<std::string, Sprite, std::less<>> c;
    return c;
}

// Resource names are relative paths without "..": outside text must not reach other files.
bool safeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos) return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        const auto end = name.find('/', start);
        const auto part = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part == ".." || part == "." || part.empty()) return false;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return true;
}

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
    sprite->pixels = render::ownPixels(rgba);
    return sprite;
}
} // namespace

void setAssetDir(std::filesystem::path dir) {
    dirRef() = std::move(dir);
    std::lock_guard lock(cacheMutex);
    cache().clear();
}

const std::filesystem::path& assetDir() {
    return dirRef();
}

Sprite loadSprite(std::string_view path) {
    if (!safeName(path)) return nullptr;
    std::lock_guard lock(cacheMutex);
    if (auto it = cache().find(path); it != cache().end()) return it->second;
    const auto file = dirRef() / (std::string(path) + ".png");
    Sprite sprite;
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) sprite = fromSurface(IMG_Load(file.c_str()), std::string(path));
    cache().emplace(std::string(path), sprite); // a miss is remembered too
    return sprite;
}

Sprite spriteFromBytes(const std::string& bytes, std::string label) {
    if (bytes.empty()) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return nullptr;
    return fromSurface(IMG_Load_RW(rw, 1), std::move(label));
}

Sprite solidSprite(int width, int height, std::uint32_t rgba, std::string label) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    SDL_FillRect(s, nullptr,
                 SDL_MapRGBA(s->format, Uint8(rgba >> 24), Uint8(rgba >> 16), Uint8(rgba >> 8), Uint8(rgba)));
    auto sprite = std::make_shared<SpriteData>();
    sprite->name = std::move(label);
    sprite->width = width;
    sprite->height = height;
    sprite->pixels = render::ownPixels(s);
    return sprite;
}

std::filesystem::path soundPath(std::string_view name) {
    if (!safeName(name)) return {};
    for (const char* ext : {".wav", ".ogg"}) {
        auto p = dirRef() / (std::string(name) + ext);
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    return {};
}

std::filesystem::path fontPath(bool bold) {
    const char* file = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    std::error_code ec;
    if (auto p = dirRef() / "fonts" / file; std::filesystem::is_regular_file(p, ec)) return p;
    if (auto p = std::filesystem::path("/usr/share/fonts/truetype/dejavu") / file;
        std::filesystem::is_regular_file(p, ec))
        return p;
    return {};
}

} // namespace talvine::resources
