#include "platform/browser/Browser.h"

namespace talvine::browser {

namespace {
bool isWebLink(const std::string& url) {
    auto starts = [&](const char* p) { return url.rfind(p, 0) == 0; };
    if (!(starts("https://") || starts("http://"))) return false;
    // Read as unsigned, so bytes of 0x80 and above do not compare as negative and pass.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}
} // namespace

bool Browser::openUrl(const std::string& url) {
    if (!isWebLink(url)) return false;
    if (opener_) opener_(url);
    return true;
}

} // namespace talvine::browser
