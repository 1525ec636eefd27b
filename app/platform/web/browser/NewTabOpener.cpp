/*
 * Gives the browser an opener that passes each address to the page's script.
 */
#include "platform/web/browser/NewTabOpener.h"

extern "C" {
void talvine_open_tab(const char* url);
}

namespace talvine::browser {

Browser::Opener newTabOpener() {
    return [](const std::string& url) { talvine_open_tab(url.c_str()); };
}

} // namespace talvine::browser
