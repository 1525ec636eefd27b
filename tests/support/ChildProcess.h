#pragma once
// What a test's child process does between fork and exec: it dies with the test, holds no copy of the
// test's descriptors beyond the standard three (a link the test closes must really close), and runs argv.
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

namespace talvine::test {

[[noreturn]] inline void execChild(std::vector<std::string> argv, int deathSignal = SIGKILL) {
    ::prctl(PR_SET_PDEATHSIG, deathSignal);
    const long most = ::sysconf(_SC_OPEN_MAX);
    for (int fd = 3; fd < (most > 0 && most < 65536 ? most : 65536); ++fd) ::close(fd);
    std::vector<char*> raw;
    raw.reserve(argv.size() + 1);
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    ::execvp(raw[0], raw.data());
    ::_exit(127);
}

} // namespace talvine::test
