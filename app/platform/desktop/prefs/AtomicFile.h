#pragma once
// Crash-safe file replacement: the old file stays whole until the new one is fully on disk.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace talvine::prefs {

// Writes bytes to a temporary file next to path (created with mode), flushes it to disk, renames it
// over path and syncs the directory. On failure path is untouched and error says why.
bool writeAtomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode, std::string& error);

} // namespace talvine::prefs
