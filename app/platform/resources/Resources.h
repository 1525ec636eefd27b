#pragma once
// Resources by path under the asset folder: pictures (PNG), sounds and fonts.
//
// Decoding pictures belongs to the platform: its library defines loadSprite and spriteFromBytes (the
// desktop's with SDL_image, app/platform/desktop/resources); what every platform shares is here.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/resources/Sprite.h"

namespace talvine::resources {

// The asset folder: the source tree's assets/.
const std::filesystem::path& assetDir();

// "Avatar/Avatar (6)" loads assets/Avatar/Avatar (6).png. Cached; nullptr when there is no such
// picture or the name tries to leave the asset folder.
Sprite loadSprite(std::string_view path);
// A picture decoded from bytes (a downloaded advert). nullptr when the bytes are not a picture.
Sprite spriteFromBytes(const std::string& bytes, std::string label);
// A picture of one colour (placeholders, tests).
Sprite solidSprite(int width, int height, std::uint32_t rgba, std::string label);

// Full path of a sound ("sounds/land" -> assets/sounds/land.wav) or a font; empty when missing.
std::filesystem::path soundPath(std::string_view name);
std::filesystem::path fontPath(bool bold);

// For the platform's picture loader.
// The file of a named asset with the given extension; empty when the name is not a plain relative
// path inside the asset folder (outside text must not reach other files).
std::filesystem::path assetFile(std::string_view name, std::string_view extension);
// Whether downloaded bytes may be decoded: a PNG or JPEG whose header declares a size within
// 4096 pixels a side (decoding allocates what the header declares: a few bytes could ask for gigabytes).
bool decodable(const std::string& bytes);

} // namespace talvine::resources
