/*
 * Creates the process's folder on the first scratchDir call and writes files into it by name.
 */
#include "Scratch.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace talvine::fuzz {

namespace {

std::filesystem::path makeScratch() {
    std::error_code ec;
    // With the error code passed, a failed lookup of /dev/shm counts as false instead of throwing.
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                               : std::filesystem::temp_directory_path();
    auto dir = base / ("talvine-fuzz-" + std::to_string(::getpid()));
    // An aborted process skips its exit handlers and process ids get reused, so an old folder may
    // be here.
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(scratchDir(), ignored);
    });
    return dir;
}

} // namespace

const std::filesystem::path& scratchDir() {
    static const std::filesystem::path dir = makeScratch();
    return dir;
}

std::filesystem::path writeScratch(const std::string& name, std::string_view bytes) {
    auto path = scratchDir() / name;
    // Binary mode and the explicit length keep NUL bytes.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

} // namespace talvine::fuzz
