/*
 * Asks the system for as many open files as the process may have and reports the number it got.
 */
#include "common/DescriptorLimit.h"

#include <sys/resource.h>

#include <algorithm>

namespace talvine::server {

std::size_t raiseDescriptorLimit() {
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return 1024;
    if (lim.rlim_cur < lim.rlim_max) {
        rlimit raised = lim;
        raised.rlim_cur = lim.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) lim = raised; // an unlimited hard limit may be refused
    }
    // An unlimited limit reads as a huge number, so the cap brings it down to 1048576.
    return static_cast<std::size_t>(std::min<rlim_t>(lim.rlim_cur, rlim_t{1} << 20));
}

} // namespace talvine::server
