/*
 * Reads a file whole into a string, and replaces one by filling a temporary neighbour and renaming
 * it over the target.
 */
#include "common/TextFile.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace talvine::server {

std::optional<std::string> readTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void replaceTextFile(const std::string& path, const std::string& text, bool ownerOnly) {
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        // The flush must come before the check: a failure to write buffered bytes would otherwise
        // surface only in the destructor, which reports nothing.
        out.flush();
        if (!out) throw std::runtime_error("cannot write " + tmp);
    }
    if (ownerOnly) ::chmod(tmp.c_str(), 0600);
    std::filesystem::rename(tmp, path);
}

} // namespace talvine::server
