/*
 * Reads a file byte for byte in binary mode; an empty file gives an empty string, one that cannot
 * be opened nullopt.
 */
#include "platform/files/FileBytes.h"

#include <fstream>
#include <iterator>

namespace talvine::files {

std::optional<std::string> readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

} // namespace talvine::files
