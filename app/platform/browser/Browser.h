#pragma once
// Opens a link in the system browser or app store. Only http and https links are opened; the URL
// is passed to the opener as one argument, never through a shell.
#include <functional>
#include <string>
#include <vector>

namespace talvine::browser {

// Returns false (and opens nothing) for an empty or non-web link.
bool openUrl(const std::string& url);
// Replaces the opener (tests and headless runs record only).
void setOpener(std::function<void(const std::string&)> opener);

} // namespace talvine::browser
