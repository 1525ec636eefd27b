#pragma once
// Opens a link in the system browser or app store. Only http and https links are opened; the URL
// is passed to the opener as one argument, never through a shell. One Browser is a service of the
// run; headless runs and tests give it an opener that only records.
#include <functional>
#include <string>

namespace talvine::browser {

class Browser {
public:
    using Opener = std::function<void(const std::string& url)>;
    // The system's opener (xdg-open).
    Browser();
    explicit Browser(Opener opener) : opener_(std::move(opener)) {}

    // Returns false (and opens nothing) for an empty or non-web link.
    bool openUrl(const std::string& url);

private:
    Opener opener_;
};

} // namespace talvine::browser
