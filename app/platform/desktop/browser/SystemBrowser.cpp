/*
 * Hands a link to the desktop's own opener in a child process, whose end a detached thread
 * collects.
 */
#include "platform/desktop/browser/SystemBrowser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "platform/log/Log.h"

extern char** environ;

namespace talvine::browser {

namespace {
void openWithSystem(const std::string& url) {
    pid_t pid = 0;
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    // Tells only whether the process could be started. The opener's own exit status is dropped, so
    // a link it fails to open goes unlogged.
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        log::warning("No program to open links with");
        return;
    }
    // Reap it without waiting here: the opener returns at once.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}
} // namespace

Browser::Opener systemOpener() {
    return openWithSystem;
}

} // namespace talvine::browser
