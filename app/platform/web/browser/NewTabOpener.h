#pragma once
// The web's link opener: a new tab, cut off from the game's page (the payment page opens so; the game
// refreshes the balance when its tab is shown again, as the app does when it gets the focus back).
#include "platform/browser/Browser.h"

namespace talvine::browser {

Browser::Opener newTabOpener();

} // namespace talvine::browser
