#pragma once
// Whole text files as the servers keep them: read at once, and replaced through a new file renamed over
// the old one, so that a reader never sees half of a change.
#include <optional>
#include <string>

namespace talvine::server {

// The file's bytes; nullopt when it cannot be read.
std::optional<std::string> readTextFile(const std::string& path);
// Writes text to PATH.tmp and renames it over path; ownerOnly makes it readable by the owner alone
// before it takes the name. Throws std::runtime_error when the file cannot be written.
void replaceTextFile(const std::string& path, const std::string& text, bool ownerOnly = false);

} // namespace talvine::server
