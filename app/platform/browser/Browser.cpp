/*
 * Checks a link and hands it to a replaceable opener function; the default one starts a separate
 * program for it.
 */
#include "platform/browser/Browser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>
#include <vector>

#include "platform/log/Log.h"

extern char** environ;

namespace talvine::browser {

namespace {
void systemOpener(const std::string& url) {
    pid_t pid = 0;
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        log::warning("No program to open links with");
        return;
    }
    // Reap it without waiting here: the opener returns at once.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

bool isWebLink(const std::string& url) {
    auto starts = [&](const char* p) { return url.rfind(p, 0) == 0; };
    if (!(starts("https://") || starts("http://"))) return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}
} // namespace

Browser::Browser() : opener_(systemOpener) {}

bool Browser::openUrl(const std::string& url) {
    if (!isWebLink(url)) return false;
    if (opener_) opener_(url);
    // True means the link was accepted; a failed start of the program is only logged.
    return true;
}

} // namespace talvine::browser
