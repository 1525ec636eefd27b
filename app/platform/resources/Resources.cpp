/*
 * Turns resource names into sprites and file paths, and encoded bytes or a plain colour into
 * sprites. Names pass safeName before they are joined to the folder held in dirRef. Pictures from
 * the folder are kept in one cache behind cacheMutex, while sounds and fonts are looked up on disk
 * at each call. Files and downloaded bytes both end in fromSurface, which converts them to RGBA32.
 * A missing or undecodable resource comes back as a null sprite or an empty path.
 */
#include "platform/resources/Resources.h"

#include <cstdint>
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
// std::less<> allows a lookup by string_view without building a string first.
std::map<std::string, Sprite, std::less<>>& cache() {
    static std::map<std::string, Sprite, std::less<>> c;
    return c;
}

// Resource names are relative paths without "..": outside text must not reach other files.
bool safeName(std::string_view name) {
    // Joining a path that starts with '/' would replace the asset folder instead of extending it,
    // and a NUL would cut the name short where it is passed on as a C string.
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos) return false;
    std::size_t start = 0;
    // The <= gives a trailing slash its own pass: for "a/" start becomes 2, equal to the size, and
    // the empty last part is refused.
    while (start <= name.size()) {
        const auto end = name.find('/', start);
        const auto part = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part == ".." || part == "." || part.empty()) return false;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return true;
}

// Takes over loaded and frees it whether or not the conversion works.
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
    // Otherwise pictures of the former folder would still be returned; sprites already handed out
    // live on through their shared pointers.
    cache().clear();
}

const std::filesystem::path& assetDir() {
    return dirRef();
}

Sprite loadSprite(std::string_view path) {
    if (!safeName(path)) return nullptr;
    // Held through the decoding, so two threads asking for the same picture do not both load it.
    std::lock_guard lock(cacheMutex);
    if (auto it = cache().find(path); it != cache().end()) return it->second;
    const auto file = dirRef() / (std::string(path) + ".png");
    Sprite sprite;
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) sprite = fromSurface(IMG_Load(file.c_str()), std::string(path));
    cache().emplace(std::string(path), sprite); // a miss is remembered too
    return sprite;
}

namespace {

// The caller checks that the bytes exist. The bytes 01 02 give 258; the unsigned cast keeps bytes
// from 0x80 up from being sign-extended.
std::uint32_t bigEndian(const std::string& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// The width and height a PNG or JPEG declares, read before decoding; false for anything else (a download
// is only ever shown as one of these) or a header that declares none.
bool declaredSize(const std::string& b, std::uint32_t& width, std::uint32_t& height) {
    // The 24 bytes are the signature (8), the chunk's length and type (4 each), the width at 16
    // and the height at 20.
    if (b.size() >= 24 && b.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) == 0 && b.compare(12, 4, "IHDR") == 0) {
        width = bigEndian(b, 16, 4);
        height = bigEndian(b, 20, 4);
        return true;
    }
    if (b.size() < 4 || static_cast<unsigned char>(b[0]) != 0xFF || static_cast<unsigned char>(b[1]) != 0xD8)
        return false;
    for (std::size_t at = 2; at + 4 <= b.size();) { // JPEG segments up to the first frame header
        if (static_cast<unsigned char>(b[at]) != 0xFF) return false;
        const unsigned marker = static_cast<unsigned char>(b[at + 1]);
        // A marker may be preceded by extra 0xFF fill bytes; step over them one at a time.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        const std::size_t length = bigEndian(b, at + 2, 2);
        // C4, C8 and CC lie in the frame range but do not start a frame.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 9 > b.size()) return false;
            height = bigEndian(b, at + 5, 2);
            width = bigEndian(b, at + 7, 2);
            return true;
        }
        // The length counts its own two bytes but not the marker: a segment at 2 with length 16 is
        // followed by one at 20.
        if (length < 2) return false;
        at += 2 + length;
    }
    return false;
}

} // namespace

Sprite spriteFromBytes(const std::string& bytes, std::string label) {
    if (bytes.empty()) return nullptr;
    // Decoding allocates what the header declares: a few bytes could ask for gigabytes.
    constexpr std::uint32_t kMaxSide = 4096;
    std::uint32_t width = 0, height = 0;
    if (!declaredSize(bytes, width, height) || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return nullptr;
    // SDL reads the caller's bytes in place, which holds because decoding ends before this
    // returns.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return nullptr;
    // The 1 makes SDL_image close rw, on failure as well.
    return fromSurface(IMG_Load_RW(rw, 1), std::move(label));
}

// Red is the highest byte of rgba and alpha the lowest: 0xFF0000FF is opaque red.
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
    // With both files present, the .wav wins.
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
