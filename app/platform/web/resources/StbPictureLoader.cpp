// The web's picture decoding for platform/resources: PNG and JPEG through stb_image (Debian's
// header, compiled in), from the page's preloaded asset files and from downloaded bytes. The browser's
// own decoder answers only asynchronously, and a sprite is asked for at once. A picture the page fetches
// after its first frame (LaterAssets.h) is an empty sprite until it arrives, then filled in place.
#include <cstring>
#include <map>
#include <mutex>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 4096
#include <stb_image.h>

#include "platform/files/FileBytes.h"
#include "platform/resources/Resources.h"
#include "platform/web/resources/LaterAssets.h"

extern "C" {
void talvine_on_stale();
}

namespace talvine::resources {

namespace {
std::mutex cacheMutex;
std::map<std::string, Sprite, std::less<>>& cache() {
    static std::map<std::string, Sprite, std::less<>> c;
    return c;
}

Sprite decode(const std::string& bytes, std::string name) {
    if (bytes.empty() || bytes.size() > (64u << 20)) return nullptr;
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                            static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!pixels) return nullptr;
    if (w <= 0 || h <= 0) {
        stbi_image_free(pixels);
        return nullptr;
    }
    auto sprite = std::make_shared<SpriteData>();
    sprite->name = std::move(name);
    sprite->width = w;
    sprite->height = h;
    sprite->rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(pixels);
    return sprite;
}
// An empty picture (drawn as nothing) that takes the file's pixels once its package is in.
Sprite awaited(const std::filesystem::path& file, std::string name) {
    auto sprite = std::make_shared<SpriteData>();
    sprite->name = name;
    whenArrived([sprite, file, name = std::move(name)] {
        auto bytes = files::readAll(file);
        Sprite decoded = bytes ? decode(*bytes, name) : nullptr;
        if (!decoded) return;
        *sprite = *decoded;
        talvine_on_stale();
    });
    return sprite;
}
} // namespace

Sprite loadSprite(std::string_view path) {
    const auto file = assetFile(path, ".png");
    if (file.empty()) return nullptr;
    std::lock_guard lock(cacheMutex);
    if (auto it = cache().find(path); it != cache().end()) return it->second;
    Sprite sprite;
    if (auto bytes = files::readAll(file))
        sprite = decode(*bytes, std::string(path));
    else if (arriving(file))
        sprite = awaited(file, std::string(path));
    cache().emplace(std::string(path), sprite); // a miss is remembered too
    return sprite;
}

Sprite spriteFromBytes(const std::string& bytes, std::string label) {
    if (bytes.empty() || !decodable(bytes)) return nullptr;
    return decode(bytes, std::move(label));
}

} // namespace talvine::resources
