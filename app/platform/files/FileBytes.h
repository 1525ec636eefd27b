#pragma once
// Reading a whole file (settings, stored keys and identifiers).
#include <filesystem>
#include <optional>
#include <string>

namespace talvine::files {

// The whole file, or nothing when it cannot be opened or read.
std::optional<std::string> readAll(const std::filesystem::path& path);

} // namespace talvine::files
