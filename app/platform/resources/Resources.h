#pragma once
// Resources by path under the asset folder: pictures (PNG), sounds and fonts.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/resources/Sprite.h"

namespace talvine::resources {

// The asset folder (set at start; defaults to the source tree's assets/).
void setAssetDir(std::filesystem::path dir);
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

} // namespace talvine::resources
