#pragma once
// Opens a link in the system browser or app store. Only http and https links are opened. One Browser
// is a service of the run, with the platform's opener (the desktop's: platform/desktop/browser/
// SystemBrowser.h); headless runs and tests give it an opener that only records.
#include <functional>
#include <string>

namespace talvine::browser {

class Browser {
public:
    using Opener = std::function<void(const std::string& url)>;
    explicit Browser(Opener opener) : opener_(std::move(opener)) {}

    // Returns false (and opens nothing) for an empty or non-web link.
    bool openUrl(const std::string& url);

private:
    Opener opener_;
};

} // namespace talvine::browser
