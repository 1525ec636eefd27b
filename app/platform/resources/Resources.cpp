/*
 * Turns resource names into file paths and screens downloaded picture bytes before a platform
 * loader decodes them. A name is checked part by part, then joined to the asset folder with its
 * extension; sounds and fonts are also looked up on disk, and an empty path means nothing usable
 * was found. Picture bytes are judged by their header alone.
 */
#include "platform/resources/Resources.h"

#include <memory>

namespace talvine::resources {

namespace {
// A leading slash is refused because joining an absolute path to the asset folder would discard
// the folder. Only whole parts count, so "a..b/c" passes and "a/../b" does not.
bool safeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos) return false;
    std::size_t start = 0;
    // With <=, a trailing slash gets its own round: "a/" reaches start 2, equal to its size, and
    // fails on the empty part.
    while (start <= name.size()) {
        const auto end = name.find('/', start);
        const auto part = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part == ".." || part == "." || part.empty()) return false;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return true;
}

// Indexing is unchecked, so callers test the length first. Bytes 01 2C give 1 * 256 + 44 = 300.
std::uint32_t bigEndian(const std::string& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// The width and height a PNG or JPEG declares, read before decoding; false for anything else (a download
// is only ever shown as one of these) or a header that declares none.
bool declaredSize(const std::string& b, std::uint32_t& width, std::uint32_t& height) {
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
        // Extra FF bytes may pad a marker; moving one byte on lets the last of them start it.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        const std::size_t length = bigEndian(b, at + 2, 2);
        // C4, C8 and CC lie within the range of frame markers but carry no picture size.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 9 > b.size()) return false;
            height = bigEndian(b, at + 5, 2);
            width = bigEndian(b, at + 7, 2);
            return true;
        }
        // The length counts its own two bytes but not the marker's, so a length of 16 moves at by
        // 18.
        if (length < 2) return false;
        at += 2 + length;
    }
    return false;
}
} // namespace

const std::filesystem::path& assetDir() {
    static const std::filesystem::path dir = TALVINE_ASSET_DIR;
    return dir;
}

std::filesystem::path assetFile(std::string_view name, std::string_view extension) {
    if (!safeName(name)) return {};
    return assetDir() / (std::string(name) + std::string(extension));
}

bool decodable(const std::string& bytes) {
    // At four bytes a pixel, the largest picture let through takes 4096 * 4096 * 4 bytes, 64 MiB.
    constexpr std::uint32_t kMaxSide = 4096;
    std::uint32_t width = 0, height = 0;
    return declaredSize(bytes, width, height) && width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
}

Sprite solidSprite(int width, int height, std::uint32_t rgba, std::string label) {
    if (width <= 0 || height <= 0) return nullptr;
    auto sprite = std::make_shared<SpriteData>();
    sprite->name = std::move(label);
    sprite->width = width;
    sprite->height = height;
    sprite->rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // Red is the highest byte: 0xFF8000FF becomes 255, 128, 0, 255.
    const std::uint8_t pixel[4] = {std::uint8_t(rgba >> 24), std::uint8_t(rgba >> 16), std::uint8_t(rgba >> 8),
                                   std::uint8_t(rgba)};
    for (std::size_t at = 0; at < sprite->rgba.size(); at += 4)
        for (std::size_t i = 0; i < 4; ++i) sprite->rgba[at + i] = pixel[i];
    return sprite;
}

std::filesystem::path soundPath(std::string_view name) {
    for (const char* ext : {".wav", ".ogg"}) {
        auto p = assetFile(name, ext);
        // With an error code, a failed lookup counts as a missing file instead of throwing.
        std::error_code ec;
        if (!p.empty() && std::filesystem::is_regular_file(p, ec)) return p;
    }
    return {};
}

std::filesystem::path fontPath(bool bold) {
    const char* file = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    std::error_code ec;
    if (auto p = assetDir() / "fonts" / file; std::filesystem::is_regular_file(p, ec)) return p;
    if (auto p = std::filesystem::path("/usr/share/fonts/truetype/dejavu") / file;
        std::filesystem::is_regular_file(p, ec))
        return p;
    return {};
}

} // namespace talvine::resources
