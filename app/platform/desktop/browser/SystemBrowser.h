#pragma once
// The desktop's link opener: xdg-open, with the URL passed as one argument, never through a shell.
#include "platform/browser/Browser.h"

namespace talvine::browser {

Browser::Opener systemOpener();

} // namespace talvine::browser
