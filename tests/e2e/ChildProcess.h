#pragma once
// What a test's child process does between fork and exec.
#include <unistd.h>

namespace talvine::e2e {

// Closes every descriptor but the standard three, so a child holds no copy of the test's sockets (a
// link the test closes must really close).
inline void closeInherited() {
    const long most = ::sysconf(_SC_OPEN_MAX);
    for (int fd = 3; fd < (most > 0 && most < 65536 ? most : 65536); ++fd) ::close(fd);
}

} // namespace talvine::e2e
