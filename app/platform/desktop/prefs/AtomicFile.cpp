/*
 * Saves a whole file by filling a sibling temporary file and renaming it into place.
 * writeAtomically runs the steps in a fixed order, writeFully gets the bytes past partial writes,
 * and describe reads errno, so it has to run right after the failing call. The temporary name
 * depends on path alone, so writes to one path must not overlap.
 */
#include "platform/desktop/prefs/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace talvine::prefs {

namespace {

std::string describe(const char* what, const std::filesystem::path& path) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

bool writeFully(int fd, std::string_view bytes) {
    // write may take fewer bytes than offered: of 10 it may accept 6, and the next round offers
    // the last 4. Empty input succeeds without a call.
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

bool writeAtomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode, std::string& error) {
    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    std::filesystem::path temp = path;
    // Kept in the same folder because rename cannot cross file systems.
    temp += ".tmp";

    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        error = describe("cannot create", temp);
        return false;
    }
    // O_CREAT's mode only applies to a new file; a leftover temp file keeps its own bits otherwise.
    bool ok = ::fchmod(fd, mode) == 0 && writeFully(fd, bytes) && ::fsync(fd) == 0;
    if (!ok) error = describe("cannot write", temp);
    // Closes even after a failed write, so the descriptor isn't leaked; testing ok keeps the first
    // error message.
    if (::close(fd) != 0 && ok) {
        error = describe("cannot close", temp);
        ok = false;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        error = describe("cannot replace", path);
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename is durable only once the directory entry is on disk.
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

} // namespace talvine::prefs
